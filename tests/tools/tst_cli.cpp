// SPDX-License-Identifier: MIT
#include "processsignal.h"
#include "pseudoterminal.h"
#include "python.h"
#include "virtualgauge.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// These are the kinds of peer that ScriptedGauge can play. speaksV2() groups the first three as
// able to switch to protocol v2, and the tests take the kind as a data column.
enum class Firmware {
    V2,          // starts in the command line and switches on "proto 2"
    V2Busy,      // as V2, but refuses live mode while a memory screen is open
    V2NoStorage, // as V2, but announces none of the storage capabilities
    CommandLine, // protocol v1 only, echoing every command
    Bootloader,  // protocol v1 without echo
    Silent,      // answers nothing
};

// A gauge on the master side of a pseudo-terminal, played from the wire
// description on its own thread. It keeps every non-empty line it received.
class ScriptedGauge
{
public:
    // m_thread is declared last, and members are initialized in declaration order, so run() starts
    // only once the terminal reference, the firmware, the flags and the lock are all in place.
    ScriptedGauge(const PseudoTerminal &pty, Firmware firmware)
        : m_pty(pty)
        , m_firmware(firmware)
        , m_thread([this] { run(); })
    {
    }

    // Joining here keeps the thread from outliving the PseudoTerminal it reads. The tests declare
    // the terminal before the gauge, so the terminal is destroyed after the gauge.
    ~ScriptedGauge() { stop(); }

    void stop()
    {
        // The flag is atomic because run() reads it on the gauge thread. The loop looks at it
        // after every poll of at most 20 ms or every 10 ms sleep, so the join does not wait long.
        m_stop = true;
        // A second call joins nothing. The tests call stop() before reading received(), and the
        // destructor calls it again.
        if (m_thread.joinable())
            m_thread.join();
    }

    QByteArrayList received()
    {
        // Returns a copy taken under the lock, since the gauge thread may append at the same
        // moment.
        const QMutexLocker locker(&m_lock);
        return m_received;
    }

private:
    void run()
    {
        // The part of a line not yet ended by \n is carried over from one read to the next.
        QByteArray pending;
        char buffer[1024];
        while (!m_stop) {
            pollfd p{m_pty.master(), POLLIN, 0};
            // Each quiet 20 ms poll sends at most one queued reading. Readings therefore trickle
            // out at that pace while the program sends nothing, and stop while it is talking.
            if (::poll(&p, 1, 20) <= 0) {
                // A listening command line sends a reading whenever it measured one.
                if (!m_readings.isEmpty())
                    send(m_readings.takeFirst() + "\r\n");
                continue;
            }
            // An error and end of data both mean no program holds the slave open. poll reports
            // that hang-up at once, so without the sleep the loop would spin.
            const ssize_t n = ::read(m_pty.master(), buffer, sizeof buffer);
            if (n <= 0) {
                // Nobody has the port open (yet, or any more).
                std::this_thread::sleep_for(10ms);
                continue;
            }
            pending.append(buffer, n);
            qsizetype end;
            // Lines are split on \n only, and a trailing \r is dropped below, so LF and CR LF line
            // ends give the same line.
            while ((end = pending.indexOf('\n')) >= 0) {
                QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line.endsWith('\r'))
                    line.chop(1);
                // Blank lines are neither recorded nor answered.
                if (line.isEmpty())
                    continue;
                {
                    const QMutexLocker locker(&m_lock);
                    // The line is recorded before it is answered, so received() lists every
                    // request, including those a Silent gauge never answers.
                    m_received.append(line);
                }
                // m_speaksV2 turns on only with an accepted "proto 2" and off with "proto 1", so
                // the same line gets a different answer depending on which protocol the
                // conversation is in.
                if (m_speaksV2)
                    protocolV2(line);
                else if (m_firmware != Firmware::Silent)
                    commandLine(line);
            }
        }
    }

    bool speaksV2() const
    {
        // These are the firmwares that accept "proto 2" on their command line. The others answer
        // it as an unknown command.
        return m_firmware == Firmware::V2 || m_firmware == Firmware::V2Busy || m_firmware == Firmware::V2NoStorage;
    }

    void send(const QByteArray &bytes)
    {
        // The port may already be closed again; the bytes are then lost, as on a wire.
        const ssize_t n = ::write(m_pty.master(), bytes.constData(), size_t(bytes.size()));
        Q_UNUSED(n);
    }

    void commandLine(const QByteArray &line)
    {
        // The whole answer goes out in one write, echo first, so the program reads the echoed
        // command ahead of the reply.
        QByteArray out;
        if (m_echo)
            out += line + "\r\n";
        // The bootloader never echoes, takes no echo on/off, answers with a different version line
        // and model, and reports its hardware version in place of the serial and firmware version.
        const bool bootloader = m_firmware == Firmware::Bootloader;
        // The answer to "proto 2" is already in v2 form: request id 0 and no \r. From then on
        // every line goes to protocolV2.
        if (line == "proto 2" && speaksV2()) {
            out += "0 OK proto=2\n";
            m_speaksV2 = true;
        } else if (line == "version") {
            out += bootloader ? "bootloader v2.4\r\n" : "Qor VgCli v1.3\r\n";
        } else if (line == "echo off" && !bootloader) {
            m_echo = false;
            out += "echo disabled\r\n";
        } else if (line == "echo on" && !bootloader) {
            m_echo = true;
            out += "echo enabled\r\n";
        } else if (line == "get_device") {
            out += bootloader ? "VG-120\r\n" : "VG-80\r\n";
        } else if (line == "hw_version" && bootloader) {
            out += "2.0\r\n";
        } else if (line == "get_serial_id" && !bootloader) {
            out += "04711\r\n";
        } else if (line == "fw_version" && !bootloader) {
            out += "1.7.2\r\n";
        } else if (line == "listen on" && !bootloader) {
            out += "start\r\n";
            // The queued readings go out one per quiet poll in run(). "nc" is printed by the
            // program as "no contact" and counts as a reading in --count.
            m_readings = {"c 1234", "nc", "c 1250", "c 1261", "c 1270"};
        } else if (line == "x" && !bootloader) {
            // "x" ends listening. Readings not yet sent are dropped before the confirmation.
            m_readings.clear();
            out += "listen off\r\n";
        } else {
            // Anything else gets the unknown-command text with a short command list. That includes
            // "proto 2" on command-line and bootloader firmware, and the commands the bootloader
            // lacks.
            out += "Unknown command: " + line + "\r\nAvailable commands:\r\n"
                   "  - version     show the version\r\n"
                   "  - get_device  show the model\r\n"
                   "  - reboot      restart\r\n";
        }
        send(out);
    }

    void protocolV2(const QByteArray &line)
    {
        // A v2 request is "ID REQUEST", and every answer starts with the same id. A line without
        // both parts goes unanswered.
        const QByteArrayList words = line.split(' ');
        if (words.size() < 2)
            return;
        const QByteArray id = words.first();
        // The words after the id are joined back so that requests like "live on" compare as one
        // string.
        const QByteArray request = words.mid(1).join(' ');
        if (request == "info") {
            // With storage, the capabilities list has an empty item between "scan" and "speed".
            // kV2Info expects them sorted, with the empty one gone.
            const QByteArray caps = m_firmware == Firmware::V2NoStorage ? "speed" : "prj,metr,scan,,speed";
            // The values here are the ones kV2Identity and kV2Info expect. Keys such as fs_total
            // and bat_mv appear there as fsTotal and batMv, and numbers as JSON numbers.
            send(id + " OK device=VG-100 sn=01234 fw=2.1.0 hw=1.3 boot=2.4 cli=2.0 proto=2"
                      " caps=" + caps + " maxchunk=512 fs_total=8388608 fs_free=5242880"
                      " msc=0 bat=87 bat_mv=3950 lang=uk\n");
        } else if (request == "live on" && m_firmware == Firmware::V2Busy) {
            // The program must report this refusal as "live: busy (ui)". It then sends proto 1
            // without a live off.
            send(id + " ERR busy ui\n");
        } else if (request == "live on") {
            // The answer and more events than asked for arrive in one piece.
            send(id + " OK v=5920 p=1 e=0\n"
                      "! m t=1234 v=5920 p=1 e=0 seq=1\n"
                      "! cfg v=6100 p=2 e=0\n"
                      "! nc\n"
                      "! m t=1187 v=5920 p=1 e=0 seq=3\r\n"
                      "! m t=1190 v=5920 p=1 e=0 seq=4\n"
                      "! m t=1201 v=5920 p=1 e=0 seq=5\n");
        } else if (request == "live off" || request == "msc") {
            // "live off" and "msc" are both simply acknowledged.
            send(id + " OK\n");
        } else if (request == "proto 1") {
            send(id + " OK\n");
            // After "proto 1" the gauge is back in its command line. The expected wire of each
            // test ends this way to show the program restored the mode it found.
            m_speaksV2 = false;
        } else {
            // Any other v2 request is refused, e.g. storage requests on a gauge without storage.
            send(id + " ERR bad_args\n");
        }
    }

    // This is only a reference, so the PseudoTerminal must outlive the gauge.
    // liveUntilThePlugIsPulled stops the gauge before closing the master it reads.
    const PseudoTerminal &m_pty;
    const Firmware m_firmware;
    // Initialized from m_firmware, which is declared above it, so moving these members would read
    // it uninitialized.
    bool m_echo = m_firmware != Firmware::Bootloader;
    // m_echo, m_speaksV2 and m_readings are touched only on the gauge thread, so they need no
    // lock.
    bool m_speaksV2 = false;
    QByteArrayList m_readings;
    // The lock guards only m_received, which the test thread reads through received().
    QMutex m_lock;
    QByteArrayList m_received;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// exitCode stays -1 when the program crashed, was killed or never started. A test expecting 0, 1,
// 2 or 130 then cannot pass by accident.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun finish(QProcess &process)
{
    CliRun run;
    // A process that ended already is read as it ended.
    const bool ended = process.state() == QProcess::NotRunning ? process.error() != QProcess::FailedToStart : process.waitForFinished(20000);
    if (!ended) {
        // A hung program is killed so the test can go on. Its exit code stays -1, and the note
        // leads the error text.
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("velmora-cli did not end\n");
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    // Both streams are read after the end, so the tests see all of the output at once and split it
    // into lines themselves.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err += QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Starts velmora-cli in the given interface language (the system's, as the program sees it).
void startCli(QProcess &process, const QStringList &arguments, const QString &language = QStringLiteral("en_US"),
              const QString &program = QStringLiteral(VELMORA_CLI))
{
    // The system's environment without its preferred languages, or what the caller set up already.
    QProcessEnvironment environment = process.processEnvironment();
    // An environment the caller prepared, e.g. with LANGUAGE or LD_PRELOAD, is kept. Only a fresh
    // one has LANGUAGE removed, since LANGUAGE would override the locale chosen below.
    if (environment.isEmpty()) {
        environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("LANGUAGE"));
    }
    // Every run gets a UTF-8 locale, e.g. "uk_UA" becomes LC_ALL=uk_UA.UTF-8. Cyrillic messages
    // then arrive as UTF-8, which finish() decodes.
    environment.insert(QStringLiteral("LC_ALL"), language + QStringLiteral(".UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
}

// Starts the program and waits for it to end, up to the 20 s that finish() allows.
CliRun runCli(const QStringList &arguments, const QString &language = QStringLiteral("en_US"),
              const QString &program = QStringLiteral(VELMORA_CLI))
{
    QProcess process;
    startCli(process, arguments, language, program);
    return finish(process);
}

// Waits until the running program has printed `count` lines.
bool waitForLines(QProcess &process, int count)
{
    // peek leaves the output buffered, so finish() still reads all of it. Only the first 64 KiB
    // are counted.
    while (process.peek(1 << 16).count('\n') < count) {
        // False when 10 s pass without new output, e.g. because the program ended before printing
        // enough lines.
        if (!process.waitForReadyRead(10000))
            return false;
    }
    return true;
}

QStringList lines(const QString &text)
{
    // Empty lines are dropped, so a trailing newline adds no line to the count.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString textOf(const QJsonValue &value)
{
    // An array becomes comma-joined text, the form in which the text output prints a list such as
    // the capabilities.
    if (value.isArray())
        return value.toVariant().toStringList().join(QLatin1Char(','));
    // Numbers and booleans go through QVariant, e.g. 512 becomes "512" and false becomes "false".
    // The JSON data can then be compared with the printed text form.
    return value.toVariant().toString();
}

QMap<QString, QString> textFields(const QJsonObject &object)
{
    QMap<QString, QString> fields;
    // QMap orders the fields by key, so the order of the printed lines does not matter to the
    // comparison.
    for (auto it = object.begin(); it != object.end(); ++it)
        fields.insert(it.key(), textOf(*it));
    return fields;
}

// The text form of `info`: "key  value" lines, the device information indented
// under a line "info".
void readTextFields(const QString &text, QMap<QString, QString> &top, QMap<QString, QString> &info)
{
    // Group 1 is the indentation, which tells an info field from a top-level one. Group 2 is the
    // key and group 3 the rest of the line: "  fw  2.1.0" is the info field fw with the value
    // 2.1.0.
    static const QRegularExpression field(QStringLiteral("^(\\s*)(\\w+)\\s+(.*)$"));
    for (const QString &line : lines(text)) {
        // The heading line has no value, so it is skipped rather than matched.
        if (line == QLatin1String("info"))
            continue;
        const QRegularExpressionMatch match = field.match(line);
        // In a void helper, QVERIFY2 returns only from this function. The caller therefore checks
        // QTest::currentTestFailed() afterwards.
        QVERIFY2(match.hasMatch(), qPrintable(line));
        (match.captured(1).isEmpty() ? top : info).insert(match.captured(2), match.captured(3));
    }
}

// This is the top-level identity for a v2 ScriptedGauge, built from its info answer. The same
// values also appear in kV2Info under the gauge's own keys.
const QJsonObject kV2Identity{
    {"mode", "app"},        {"protocol", 2},         {"cliVersion", "2.0"}, {"bootVersion", "2.4"},
    {"device", "VG-100"},   {"hwVersion", "1.3"},    {"serialId", "01234"}, {"fwVersion", "2.1.0"},
};
// The device information expected under "info": capabilities sorted without the empty item, sizes
// and battery values as numbers, and msc as a boolean.
const QJsonObject kV2Info{
    {"device", "VG-100"},
    {"sn", "01234"},
    {"fw", "2.1.0"},
    {"hw", "1.3"},
    {"boot", "2.4"},
    {"cli", "2.0"},
    {"proto", "2"},
    {"caps", QJsonArray{"metr", "prj", "scan", "speed"}},
    {"maxchunk", 512},
    {"fsTotal", 8388608},
    {"fsFree", 5242880},
    {"msc", false},
    {"bat", 87},
    {"batMv", 3950},
    {"lang", "uk"},
};
// Built from the command line's answers to version, get_device, get_serial_id and fw_version.
const QJsonObject kCommandLineIdentity{
    {"mode", "app"}, {"protocol", 1}, {"cliVersion", "1.3"}, {"device", "VG-80"}, {"serialId", "04711"}, {"fwVersion", "1.7.2"},
};
// Built from version, get_device and hw_version. A bootloader reports no serial number and no
// firmware version.
const QJsonObject kBootloaderIdentity{
    {"mode", "bootloader"}, {"protocol", 1}, {"bootVersion", "2.4"}, {"device", "VG-120"}, {"hwVersion", "2.0"},
};

// A points file with a bad line between two good ones, CR LF line ends.
const QByteArray kDamagedPoints = "SerialId;01234\r\n"
                                  "24.01.31;12:00:00;10.5;5920;0;1\r\n"
                                  "24.01.31;12:00:30;ten;5920;0;1\r\n"
                                  "24.01.31;12:01:00;3.05;5920;1;2\r\n";
// The first record of kDamagedPoints alone, after the same header.
const QByteArray kGoodPoints = "SerialId;01234\r\n"
                               "24.01.31;12:00:00;10.5;5920;0;1\r\n";
// A B-scan file known by its header line. parseTellsTheKind relies on that header even under a
// .csv name, and reads the serial field from it.
const QByteArray kBScan = "B-Scan;24.01.31;12:00:00;01234;5920;0;1\n1.50\n0\n";

// An A-scan at 5920 m/s, thickness 9.80 mm, with three peaks, the second one echo 1.
QByteArray aScanWithEchoes()
{
    // Each peak is a depth, a level and a marker byte. The second peak's depth equals the
    // thickness written below, and it carries marker 1.
    const struct { quint32 depth; quint16 level; uchar marker; } peaks[] = {{250, 55, 0}, {980, 50, 1}, {1000, 30, 2}};
    // The buffer is zero-filled, so every byte not set below reads as 0.
    QByteArray bytes(504, '\0'); // the nominal size
    auto *p = reinterpret_cast<uchar *>(bytes.data());
    // Multi-byte fields are written little-endian at fixed offsets from the start.
    qToLittleEndian<quint32>(0xA5CA0001, p); // the file's marker
    // The date is stored as three single bytes at offsets 11 to 13: year, month, day.
    p[11] = 24; // date 24-01-31
    p[12] = 1;
    p[13] = 31;
    // 980 is the stored thickness for the 9.80 mm in the heading comment, followed by the velocity
    // 5920.
    qToLittleEndian<quint16>(980, p + 14);
    qToLittleEndian<quint16>(5920, p + 16);
    // The peak count at offset 21 says how many of the 8-byte slots that start at offset 24 are
    // filled.
    p[21] = uchar(std::size(peaks));
    for (size_t i = 0; i < std::size(peaks); ++i) {
        // Slot i starts at 24 + 8·i, so the third peak begins at offset 40.
        uchar *slot = p + 24 + 8 * i;
        qToLittleEndian<quint32>(peaks[i].depth, slot);
        qToLittleEndian<quint16>(peaks[i].level, slot + 4);
        slot[6] = peaks[i].marker;
        slot[7] = 0xEE;
    }
    return bytes;
}

// The width and height a PNG file's header gives.
QSize pngSize(const QString &path)
{
    QFile file(path);
    // 24 bytes reach past the IHDR width and height: the 8-byte signature and 8 bytes of chunk
    // length and type come first, then the two big-endian values at offsets 16 and 20.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(24) : QByteArray();
    // A short or non-PNG file gives an invalid QSize, which never equals an expected size.
    if (head.size() < 24 || !head.startsWith("\x89PNG"))
        return {};
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    // For example, bytes 00 00 03 20 at offset 20 give a height of 800.
    return QSize(int(qFromBigEndian<quint32>(p + 16)), int(qFromBigEndian<quint32>(p + 20)));
}

QJsonValue parseJson(const QString &out)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
    // Output that does not parse becomes Undefined. That compares unequal to any expected value,
    // and its toObject() and toArray() are empty.
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    // Anything that is not an array is taken as an object.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, which then fails the comparison that follows.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Parent folders are made first, so fixtures can name nested paths. The result is true only
    // when every byte was written.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A folder in the gauge's layout: one points file in the root, and a project with
// a file in each section.
struct GaugeFolder
{
    // The folder and everything in it are removed when the fixture goes out of scope.
    QTemporaryDir dir;

    GaugeFolder()
    {
        writeAll(path("0002.csv"), kGoodPoints);
        writeAll(path("Line 7/0001.csv"), kDamagedPoints);
        writeAll(path("Line 7/a-scan/240131120000.scan"), QByteArray(504, '\0'));
        writeAll(path("Line 7/b-scan/240131120500.csv"), kBScan);
    }

    // An empty relative path names the root folder itself.
    QString path(const QString &relative = QString()) const { return relative.isEmpty() ? dir.path() : dir.filePath(relative); }
    // These options make a storage command read this folder in place of a gauge.
    QStringList source() const { return {"--dir", dir.path()}; }
};

// vgsim on a pseudo-terminal, started as a user starts it; velmora-cli runs on the
// path it prints, or on its --link, which follows the gauge after a restart.
class VirtualGaugeProcess
{
public:
    explicit VirtualGaugeProcess(const QStringList &options = {})
    {
        // The simulator prints its pseudo-terminal path as the first line. If nothing comes within
        // 10 s the path stays empty, and started() fails the test.
        m_process.start(QStringLiteral(VGSIM), QStringList{"--pty"} + options);
        if (waitForLines(m_process, 1))
            m_path = QString::fromUtf8(m_process.readLine()).trimmed();
        // With --link, the program is given the link, which follows the gauge to its new path
        // after a restart. Otherwise it gets the printed path.
        const qsizetype link = options.indexOf(QStringLiteral("--link"));
        m_port = link >= 0 ? options.value(link + 1) : m_path;
    }

    ~VirtualGaugeProcess() { stop(); }

    bool started() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // Each call starts a new program against the same running simulator, so whatever one call
    // changes is seen by the next.
    CliRun run(const QStringList &arguments) const { return runCli(arguments + QStringList{"--port", m_port}); }

    // The command's JSON output; undefined when it failed.
    QJsonValue json(const QStringList &arguments) const
    {
        const CliRun result = run(arguments + QStringList{"--json"});
        // Any non-zero exit gives Undefined, so the caller's comparison fails instead of reading
        // partial output.
        return result.exitCode == 0 ? parseJson(result.out) : QJsonValue(QJsonValue::Undefined);
    }

    // Ends vgsim as Ctrl-C would; answers its exit code.
    int stop()
    {
        // terminate() sends SIGTERM. The destructor calls this again after a test's own stop(),
        // which then only reads the exit code.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
        return m_process.exitCode();
    }

private:
    QProcess m_process;
    QString m_path;
    QString m_port;
};

QJsonObject probeList(const VirtualGaugeProcess &gauge)
{
    // An object with "probes" and "templates", or an empty object if the command failed.
    return gauge.json({"probe", "list"}).toObject();
}

QJsonObject gaugeSettings(const VirtualGaugeProcess &gauge)
{
    return gauge.json({"settings", "get"}).toObject();
}

// The files in the gauge's storage, over every project.
int storedFiles(const VirtualGaugeProcess &gauge)
{
    int files = 0;
    // Adds the metr, a and b counts of every project. An undefined answer gives 0, which is why
    // eraseNeedsTheSerialNumber first checks that the count is above 0.
    for (const QJsonValue &project : gauge.json({"storage", "ls"}).toArray())
        files += project["metr"].toInt() + project["a"].toInt() + project["b"].toInt();
    return files;
}

// fwserve on loopback, serving `dir`; address() is empty when it did not start.
class FirmwareServerProcess
{
public:
    explicit FirmwareServerProcess(const QString &dir)
    {
        // The server prints its address as its first line. Tests append paths to it, e.g. the
        // address followed by "VG-100/2.6.0.fwud".
        m_process.start(QStringLiteral(FWSERVE), {"--dir", dir});
        if (waitForLines(m_process, 1))
            m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    }

    ~FirmwareServerProcess()
    {
        // SIGTERM, then up to 5 s for the server to end, so it does not outlive its test.
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    // This option points the program at this server instead of its default.
    QStringList option() const { return {"--firmware-server", m_address}; }
    QString address() const { return m_address; }

private:
    QProcess m_process;
    QString m_address;
};

QString sha256(const QByteArray &bytes)
{
    // Lower-case hex, the form the manifest holds and the program prints.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A firmware server's folder: VG-100 lists 2.6.0 and 2.5.0, and 2.7.0 with a
// digest that its image does not have.
struct FirmwareFolder
{
    QTemporaryDir dir;
    // The images are kept so the download tests can compare the saved file byte for byte.
    const QByteArray v260 = VirtualGauge::firmwareImage("VG-100", "2.6.0");
    const QByteArray v250 = VirtualGauge::firmwareImage("VG-100", "2.5.0");
    const QByteArray v270 = VirtualGauge::firmwareImage("VG-100", "2.7.0");

    FirmwareFolder()
    {
        // Builds one manifest entry: version, file name relative to the model's folder, size and
        // digest. The digest is a separate argument so one entry can be given the wrong one.
        const auto entry = [](const char *version, const QByteArray &image, const QString &digest) {
            return QJsonObject{{"version", version}, {"url", QStringLiteral("%1.fwud").arg(version)}, {"size", image.size()}, {"sha256", digest}};
        };
        // The versions are listed out of order (2.6.0, 2.5.0, 2.7.0), while the check tests expect
        // them newest first.
        const QJsonObject manifest{{"device", "VG-100"},
                                   {"versions", QJsonArray{entry("2.6.0", v260, sha256(v260)), entry("2.5.0", v250, sha256(v250)),
                                                           entry("2.7.0", v270, sha256(v260))}}};
        // One folder per model, holding manifest.json with the images beside it.
        writeAll(dir.filePath("VG-100/manifest.json"), QJsonDocument(manifest).toJson());
        writeAll(dir.filePath("VG-100/2.6.0.fwud"), v260);
        writeAll(dir.filePath("VG-100/2.5.0.fwud"), v250);
        writeAll(dir.filePath("VG-100/2.7.0.fwud"), v270);
    }
};

// This is what a command-line peer receives during identification. "proto 2" is sent twice, since
// the echoed unknown-command answer is no v2 reply. Then come version, echo off and the three
// identity queries.
const QByteArrayList kCommandLineIdentification{"proto 2",    "proto 2",       "version",   "echo off",
                                                "get_device", "get_serial_id", "fw_version"};

} // namespace

// Lets Firmware be used as a QTest data column.
Q_DECLARE_METATYPE(Firmware)

class TestCli : public QObject
{
    Q_OBJECT

    // velmora-cli live on a scripted gauge whose cable is pulled after a few readings.
    static CliRun liveUntilThePlugIsPulled(QProcess &process, const QStringList &options, const QString &locale)
    {
        // The terminal comes first so that it exists before the gauge reads it and before the
        // program opens its path.
        PseudoTerminal pty;
        ScriptedGauge gauge(pty, Firmware::V2);
        startCli(process, QStringList{"live", "--port", pty.path()} + options, locale);
        // Six lines are the six events the gauge sends after "live on", five of them readings or
        // lift-offs. If they never come, the run is collected as it stands and the test's checks
        // fail.
        if (!waitForLines(process, 6))
            return finish(process);
        // The gauge thread is stopped first, because it reads the master end that is closed next.
        gauge.stop();
        // Closing the master is the pulled cable: the program's reads on the slave reach the end
        // of the data.
        pty.closeMaster();
        return finish(process);
    }

private slots:
    void infoIdentifiesEachKindOfPeer_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QJsonObject>("identity");
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<QByteArrayList>("wire");
        QTest::addColumn<QString>("summary");

        // A v2 peer gets one probe, one info request, then "proto 1", which puts it back into its
        // command line.
        const QByteArrayList v2Wire{"proto 2", "1 info", "2 proto 1"};
        // A command-line peer is finally given "echo on", restoring the echo that identification
        // turned off.
        const QByteArrayList commandLineWire = kCommandLineIdentification + QByteArrayList{"echo on"};
        // The bootloader gets a single "proto 2", no echo commands, and hw_version instead of the
        // serial and firmware queries.
        const QByteArrayList bootloaderWire{"proto 2", "version", "get_device", "hw_version"};
        for (const bool json : {false, true}) {
            const char *const form = json ? "json" : "text";
            QTest::addRow("protocol v2, %s", form) << Firmware::V2 << json << kV2Identity << kV2Info << v2Wire;
            QTest::addRow("command line, %s", form)
                << Firmware::CommandLine << json << kCommandLineIdentity << QJsonObject() << commandLineWire;
            QTest::addRow("bootloader, %s", form)
                << Firmware::Bootloader << json << kBootloaderIdentity << QJsonObject() << bootloaderWire;
        }
    }

    void infoIdentifiesEachKindOfPeer()
    {
        QFETCH(Firmware, firmware);
        QFETCH(bool, json);
        QFETCH(QJsonObject, identity);
        QFETCH(QJsonObject, info);
        QFETCH(QByteArrayList, wire);

        PseudoTerminal pty;
        ScriptedGauge gauge(pty, firmware);
        QStringList arguments{"info", "--port", pty.path()};
        if (json)
            arguments << "--json";
        // runCli blocks until the program ends, while the gauge thread answers it in the meantime.
        const CliRun run = runCli(arguments);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);

        if (json) {
            QJsonParseError error;
            QJsonObject printed = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.out));
            // The JSON form is exactly one line.
            QCOMPARE(lines(run.out).size(), 1);
            // take() removes "info", so the rest must equal the identity exactly, with no extra
            // keys.
            QCOMPARE(printed.take(QStringLiteral("info")).toObject(), info);
            QCOMPARE(printed, identity);
        } else {
            QMap<QString, QString> top;
            QMap<QString, QString> infoFields;
            readTextFields(run.out, top, infoFields);
            // readTextFields reports a bad line only by failing the test, so that is checked here
            // before comparing.
            if (QTest::currentTestFailed())
                return;
            // Both sides are compared as text, so the JSON number 512 and the printed "512" are
            // equal.
            QCOMPARE(top, textFields(identity));
            QCOMPARE(infoFields, textFields(info));
        }

        // Identified in order, and the gauge was left as it was found.
        gauge.stop();
        // stop() has joined the gauge thread, so every line the program sent has been recorded by
        // now.
        QCOMPARE(gauge.received(), wire);
    }

    void liveStopsAfterCountAndRestores_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QByteArrayList>("wire");
        QTest::addColumn<QString>("summary");

        // With --count 3, the run ends after seq=1, the lift-off and seq=3. The statistics cover
        // the two values 12.34 and 11.87: mean 12.105, printed as 12.11, and sample σ 0.47/√2 =
        // 0.332.
        const QByteArrayList v2Wire{"proto 2", "1 info", "2 live on", "3 live off", "4 proto 1"};
        // A change of parameters is shown but not counted; a lift-off counts.
        QTest::newRow("protocol v2") << Firmware::V2 << false
                                     << QStringList{"12.34 mm  v=5920 p=1 e=0  seq=1", "parameters v=6100 p=2 e=0",
                                                    "no contact", "11.87 mm  v=5920 p=1 e=0  seq=3"}
                                     << v2Wire << "Readings: 2, min 11.87 mm, max 12.34 mm, mean 12.11 mm, σ 0.332 mm\n";
        // The JSON form prints each value in hundredths as "raw", e.g. 1234 for 12.34 mm, with its
        // parameters and with keys sorted.
        QTest::newRow("protocol v2, json")
            << Firmware::V2 << true
            << QStringList{R"({"params":{"e":0,"p":1,"v":5920},"raw":1234,"seq":1,"type":"value"})",
                           R"({"params":{"e":0,"p":2,"v":6100},"type":"cfg"})", R"({"type":"noContact"})",
                           R"({"params":{"e":0,"p":1,"v":5920},"raw":1187,"seq":3,"type":"value"})"}
            << v2Wire << "JSON";
        // Readings come one per quiet 20 ms poll: 12.34, a lift-off and 12.50 make three, and σ is
        // 0.16/√2 = 0.113. The wire ends with x to stop listening and echo on to restore the echo.
        QTest::newRow("command line") << Firmware::CommandLine << false
                                      << QStringList{"12.34 mm", "no contact", "12.50 mm"}
                                      << kCommandLineIdentification + QByteArrayList{"listen on", "x", "echo on"}
                                      << "Readings: 2, min 12.34 mm, max 12.50 mm, mean 12.42 mm, σ 0.113 mm\n";
    }

    void liveStopsAfterCountAndRestores()
    {
        QFETCH(Firmware, firmware);
        QFETCH(bool, json);
        QFETCH(QStringList, expected);
        QFETCH(QByteArrayList, wire);
        QFETCH(QString, summary);

        PseudoTerminal pty;
        ScriptedGauge gauge(pty, firmware);
        // The count stops the run after three readings or lift-offs. A parameter change does not
        // count toward it.
        QStringList arguments{"live", "--port", pty.path(), "--count", "3"};
        if (json)
            arguments << "--json";
        const CliRun run = runCli(arguments);
        // The statistics on standard error: lift-offs and changes of parameters left out.
        if (json) {
            // In the JSON form, the summary is an object on standard error with the statistics
            // under "stats".
            const QJsonObject stats = QJsonDocument::fromJson(run.err.toUtf8()).object().value("stats").toObject();
            QCOMPARE(stats.value("n").toInt(), 2);
            QCOMPARE(stats.value("min").toDouble(), 11.87);
            QCOMPARE(stats.value("mean").toDouble(), 12.105);
        } else {
            QCOMPARE(run.err, summary);
        }
        QCOMPARE(run.exitCode, 0);
        // The events the gauge sent after seq=3 arrived in the same read but are not printed.
        QCOMPARE(lines(run.out), expected);
        gauge.stop();
        QCOMPARE(gauge.received(), wire);
    }

    void liveEndsCleanlyOnInterrupt()
    {
        PseudoTerminal pty;
        ScriptedGauge gauge(pty, Firmware::V2);
        QProcess process;
        startCli(process, {"live", "--port", pty.path()});
        // Six printed lines show the readings are flowing before the interrupt is sent.
        QVERIFY(waitForLines(process, 6));
        // This is SIGINT, as Ctrl-C sends it. The program must still send live off and proto 1
        // before it ends.
        QVERIFY(signalProcess(process, SIGINT));
        const CliRun run = finish(process);
        QVERIFY2(run.err.startsWith(QLatin1String("Readings: ")), qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        // Exactly the six events the gauge sent are printed, and nothing after the interrupt.
        QCOMPARE(lines(run.out).size(), 6);
        gauge.stop();
        QCOMPARE(gauge.received(), (QByteArrayList{"proto 2", "1 info", "2 live on", "3 live off", "4 proto 1"}));
    }

    // The readings with their PC times in a workbook, read back by openpyxl.
    void liveRecordsToAWorkbook()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xlsx");
        // --demo needs no port. After 50 readings, standard error carries a summary line and a
        // "Saved" line.
        const CliRun run = runCli({"live", "--demo", "--count", "50", "--record", path});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(lines(run.out).size(), 50);
        const QStringList summary = lines(run.err);
        QCOMPARE(summary.size(), 2);
        QVERIFY2(summary[0].startsWith(QLatin1String("Readings: ")), qPrintable(run.err));
        QVERIFY2(summary[1].startsWith(QLatin1String("Saved ") + path), qPrintable(run.err));

        // runPython runs the script INSPECT_XLSX names on the workbook. Its standard output is
        // read as JSON with a "sheets" array.
        const QJsonArray sheets = QJsonDocument::fromJson(runPython({QStringLiteral(INSPECT_XLSX), path})).object().value("sheets").toArray();
        QCOMPARE(sheets.size(), 1);
        const QJsonObject sheet = sheets[0].toObject();
        // The sheet title is "live-" followed by groups of 8 and 6 digits.
        QVERIFY(QRegularExpression("^live-\\d{8}-\\d{6}$").match(sheet["title"].toString()).hasMatch());
        // One header row plus 50 readings makes 51 rows.
        QCOMPARE(sheet["maxRow"].toInt(), 51);
        const QJsonArray cells = sheet["cells"].toArray();
        // The first two cells are the header row. Cells 2 and 3 are the first reading's time, with
        // milliseconds, and its thickness, with two decimals.
        QCOMPARE(cells[0]["value"].toString(), "PC time");
        QCOMPARE(cells[1]["value"].toString(), "Thickness, mm");
        QCOMPARE(cells[2]["format"].toString(), "yyyy\\-mm\\-dd hh:mm:ss.000");
        QCOMPARE(cells[3]["format"].toString(), "0.00");
        // The first reading as printed.
        QVERIFY(lines(run.out).first().startsWith(QString("%1 mm").arg(cells[3]["value"].toString().toDouble(), 0, 'f', 2)));
    }

    // Cut short while the gauge is being detected: every coroutine runs to its end,
    // which the leak checker confirms where it is installed.
    void interruptWhileDetectingLeaves_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("info") << QStringList{"info"};
        QTest::newRow("live") << QStringList{"live"};
        QTest::newRow("storage") << QStringList{"storage", "ls"};
    }

    void interruptWhileDetectingLeaves()
    {
        QFETCH(QStringList, arguments);
        PseudoTerminal pty;
        // A Silent gauge keeps the program in detection for as long as the test needs.
        ScriptedGauge gauge(pty, Firmware::Silent);
        QProcess process;
        // VELMORA_LSAN is empty where no leak checker is built. LANGUAGE is removed here because
        // startCli removes it only from an environment it builds itself.
        if (const QString leakChecker = QStringLiteral(VELMORA_LSAN); !leakChecker.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("LANGUAGE"));
            environment.insert(QStringLiteral("LD_PRELOAD"), leakChecker);
            process.setProcessEnvironment(environment);
        }
        startCli(process, arguments + QStringList{"--port", pty.path()});
        // Waits until the program has sent its first probe, so the interrupt lands during
        // detection.
        QTRY_VERIFY(!gauge.received().isEmpty());
        QVERIFY(signalProcess(process, SIGINT));
        const CliRun run = finish(process);
        // Only the first 2000 characters are compared. A long leak report still fails the test but
        // stays readable in the message.
        QCOMPARE(run.err.left(2000), QStringLiteral("velmora-cli: interrupted\n"));
        // The program uses 130 for an interrupt, and parseEndsOnSignal expects the same code after
        // SIGTERM.
        QCOMPARE(run.exitCode, 130);
        QCOMPARE(run.out, QString());
    }

    // Commands the gauge cannot serve are refused at once, and the gauge is put back.
    void refusedByTheGauge_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArrayList>("wire");

        const QString noStorage = QStringLiteral("the gauge offers no storage over its link: that needs protocol v2 with "
                                                 "projects, points files and scans");
        const QByteArrayList v2Wire{"proto 2", "1 info", "2 proto 1"};
        const QByteArrayList commandLineWire = kCommandLineIdentification + QByteArrayList{"echo on"};
        const QByteArrayList bootloaderWire{"proto 2", "version", "get_device", "hw_version"};
        // Every storage subcommand is tried on a v2 gauge without storage capabilities. Each row
        // name is the first two words, e.g. "storage get, v2 without storage".
        for (const QStringList &storage : {QStringList{"storage", "ls"}, QStringList{"storage", "get", "/", "metr", "0001.csv", "--out", "x.csv"},
                                           QStringList{"storage", "export", "/", "metr", "--out", "x.xlsx"},
                                           QStringList{"storage", "rm-record", "/", "0001.csv", "0", "--count", "1"}}) {
            const QByteArray command = storage.mid(0, 2).join(' ').toUtf8();
            QTest::addRow("%s, v2 without storage", command.constData()) << Firmware::V2NoStorage << storage << noStorage << v2Wire;
        }
        QTest::newRow("storage, command line only")
            << Firmware::CommandLine << QStringList{"storage", "ls"} << noStorage << commandLineWire;
        QTest::newRow("storage, bootloader") << Firmware::Bootloader << QStringList{"storage", "ls"} << noStorage << bootloaderWire;
        // A bootloader refuses live as well, with its own message.
        QTest::newRow("live, bootloader")
            << Firmware::Bootloader << QStringList{"live", "--count", "3"}
            << "The device is in bootloader mode: only firmware update is available." << bootloaderWire;
    }

    void refusedByTheGauge()
    {
        QFETCH(Firmware, firmware);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(QByteArrayList, wire);

        PseudoTerminal pty;
        ScriptedGauge gauge(pty, firmware);
        // --port is appended after the command's own operands.
        const CliRun run = runCli(arguments + QStringList{"--port", pty.path()});
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err.trimmed(), message);
        QCOMPARE(run.exitCode, 1);
        gauge.stop();
        // The wire shows only identification and restore, because the refusal came before any
        // storage or live request.
        QCOMPARE(gauge.received(), wire);
    }

    void liveRefusedIsAnErrorAndRestores()
    {
        PseudoTerminal pty;
        ScriptedGauge gauge(pty, Firmware::V2Busy);
        const CliRun run = runCli({"live", "--port", pty.path(), "--count", "3"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        // The gauge's "ERR busy ui" must come out as "live: busy (ui)".
        QCOMPARE(run.err.trimmed(), QStringLiteral("live: busy (ui)"));
        gauge.stop();
        // After the refused live on there is no live off, only proto 1 with the next request id.
        QCOMPARE(gauge.received(), (QByteArrayList{"proto 2", "1 info", "2 live on", "3 proto 1"}));
    }

    // A pulled cable ends the command with the link's error, but the readings so far
    // are still summed up and recorded.
    void liveReportsALostLink()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cut.xlsx");
        QProcess process;
        const CliRun run = liveUntilThePlugIsPulled(process, {"--record", path}, QStringLiteral("en_US"));
        QCOMPARE(run.exitCode, 1);
        // A reading or a lift-off is a row; a change of parameters is none.
        const QStringList out = lines(run.out);
        // Rows are counted from the printed lines that are not parameter changes.
        const auto readings = std::count_if(out.begin(), out.end(), [](const QString &line) { return !line.startsWith("parameters"); });
        // At least five, since six lines were seen before the cable was pulled and one of them was
        // the parameter change.
        QVERIFY(readings >= 5);
        const QStringList err = lines(run.err);
        // Three lines in order: the summary, the saved workbook, and the link's error.
        QCOMPARE(err.size(), 3);
        QVERIFY2(err[0].startsWith(QLatin1String("Readings: ")), qPrintable(run.err));
        QVERIFY2(err[1].startsWith(QLatin1String("Saved ") + path), qPrintable(run.err));
        QCOMPARE(err[2], QStringLiteral("The connection to the device is closed: The device was disconnected"));
        const QJsonArray sheets = QJsonDocument::fromJson(runPython({QStringLiteral(INSPECT_XLSX), path})).object().value("sheets").toArray();
        // One header row plus one row for each reading or lift-off printed.
        QCOMPARE(sheets[0]["maxRow"].toInt(), int(readings) + 1);
    }

    void lostLinkReadsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("preferred"); // LANGUAGE
        QTest::addColumn<QString>("locale");    // LC_ALL
        QTest::addColumn<QString>("lost");
        QTest::newRow("LANGUAGE=en over Ukrainian")
            << "en" << "uk_UA" << "The connection to the device is closed: The device was disconnected";
        QTest::newRow("Ukrainian") << QString() << "uk_UA" << "З’єднання з приладом закрито: Пристрій відключено";
        QTest::newRow("Russian") << QString() << "ru_RU" << "Соединение с прибором закрыто: Устройство отключено";
    }

    void lostLinkReadsInTheInterfaceLanguage()
    {
        QFETCH(QString, preferred);
        QFETCH(QString, locale);
        QFETCH(QString, lost);
        QProcess process;
        // LANGUAGE is set in a prepared environment, which startCli keeps, while LC_ALL still
        // names the row's locale.
        if (!preferred.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LANGUAGE"), preferred);
            process.setProcessEnvironment(environment);
        }
        const CliRun run = liveUntilThePlugIsPulled(process, {}, locale);
        QCOMPARE(run.exitCode, 1);
        // Without --record, standard error has two lines: the summary, then the link's message. A
        // missing line reads as empty and fails.
        QCOMPARE(lines(run.err).value(1), lost);
    }

    // Two silent probes, then two unanswered identifications: about nine seconds.
    void silentPeerIsAnError()
    {
        PseudoTerminal pty;
        ScriptedGauge gauge(pty, Firmware::Silent);
        // runCli allows up to 20 s, more than this detection takes.
        const CliRun run = runCli({"info", "--port", pty.path()});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err.trimmed(), QStringLiteral("The device does not answer like a VG thickness gauge"));
        gauge.stop();
        // Each kind of probe is tried twice: "proto 2" twice, then "version" twice.
        QCOMPARE(gauge.received(), (QByteArrayList{"proto 2", "proto 2", "version", "version"}));
    }

    void missingPortIsAnError()
    {
        // The path does not exist, and the error must name it.
        const QString path = QStringLiteral("/dev/velmora-no-such-port");
        const CliRun run = runCli({"info", "--port", path});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(path), qPrintable(run.err));
    }

    void parsePrintsRecordsAndWarnings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<qint64>>("indexes");
        QTest::addColumn<QList<qint64>>("lines");
        QTest::addColumn<QStringList>("warnings"); // "line code text"
        QTest::newRow("good") << kGoodPoints << QList<qint64>{0} << QList<qint64>{2} << QStringList();
        QTest::newRow("damaged") << kDamagedPoints << QList<qint64>{0, 2} << QList<qint64>{2, 4}
                                 << QStringList{"3 bad_record 24.01.31;12:00:30;ten;5920;0;1"};
        QTest::newRow("no header") << QByteArray("24.01.31;12:00:00;10.5;5920;0;1\n24.01.31;12:01:00;3.05;5920;1;2")
                                   << QList<qint64>{0} << QList<qint64>{2}
                                   << QStringList{"1 bad_header 24.01.31;12:00:00;10.5;5920;0;1"};
    }

    void parsePrintsRecordsAndWarnings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<qint64>, indexes);
        QFETCH(QList<qint64>, lines);
        QFETCH(QStringList, warnings);
        QTemporaryDir dir;
        const QString path = dir.filePath("0001.csv");
        QVERIFY(writeAll(path, bytes));

        const CliRun json = runCli({"parse", path, "--json"});
        QCOMPARE(json.err, QString());
        QCOMPARE(json.exitCode, 0);
        const QJsonObject file = parseJson(json.out).toObject();
        QVERIFY2(file.contains("recordCount"), qPrintable(json.out));
        // The serial comes from the header, so it is empty when the header is bad.
        QCOMPARE(file.value("serialId").toString(), warnings.join(' ').contains("bad_header") ? QString() : "01234");
        QList<qint64> printedIndexes;
        QList<qint64> printedLines;
        for (const QJsonValue &record : file.value("records").toArray()) {
            printedIndexes.append(record["index"].toInteger());
            printedLines.append(record["line"].toInteger());
            QVERIFY(record["thickness"].isDouble() && record["date"].isString() && record["mode"].isString());
        }
        QCOMPARE(printedIndexes, indexes);
        QCOMPARE(printedLines, lines);
        QStringList printedWarnings;
        for (const QJsonValue &warning : file.value("warnings").toArray())
            printedWarnings.append(QStringLiteral("%1 %2 %3").arg(warning["line"].toInteger()).arg(warning["code"].toString(), warning["text"].toString()));
        QCOMPARE(printedWarnings, warnings);

        // The text form lists each warning with its line number.
        const CliRun text = runCli({"parse", path});
        QCOMPARE(text.exitCode, 0);
        for (const QString &warning : warnings)
            QVERIFY2(text.out.contains(QStringLiteral("line %1: ").arg(warning.section(' ', 0, 0))), qPrintable(text.out));
        // Each record prints its date as 2024-01-31, so the number of dates equals the number of
        // records.
        QCOMPARE(text.out.count(QLatin1String("2024-01-31")), indexes.size());
    }

    // A damaged file cannot drive the terminal: control characters show as \xHH in
    // text, and --json escapes them.
    void parseShowsControlCharactersVisibly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("0001.csv");
        // sizeof raw − 1 keeps the embedded NUL and drops only the terminator, which constructing
        // from the pointer alone would cut at the NUL. \xc2\x9b is the UTF-8 form of U+009B.
        static const char raw[] = "24.01.31;\x1b]0;title\x07\x1b[2J;x\0y\xc2\x9b;1";
        const QByteArray damaged(raw, sizeof raw - 1);
        QVERIFY(writeAll(path, "SerialId;01234\r\n" + damaged + "\r\n"));

        const CliRun text = runCli({"parse", path});
        QCOMPARE(text.exitCode, 0);
        // Each control is shown as \xHH of its character, so the two-byte U+009B becomes the
        // single \x9b.
        QVERIFY2(text.out.contains(QLatin1String("line 2: invalid record  24.01.31;\\x1b]0;title\\x07\\x1b[2J;x\\x00y\\x9b;1\n")),
                 qPrintable(text.out));
        // Every character except newline must be printable: no C0 controls, no DEL and nothing in
        // 0x80–0x9F.
        for (const QChar c : text.out)
            QVERIFY2(c == QLatin1Char('\n') || (c >= QLatin1Char(' ') && c != QChar(0x7f) && (c < QChar(0x80) || c > QChar(0x9f))),
                     qPrintable(QString::number(c.unicode(), 16)));

        const CliRun json = runCli({"parse", path, "--json"});
        QCOMPARE(json.exitCode, 0);
        // JSON carries the text unchanged. The encoder escapes the controls, and the value decodes
        // back to the damaged line.
        QCOMPARE(parseJson(json.out)["warnings"][0]["text"].toString(), QString::fromUtf8(damaged));
    }

    void parseTellsTheKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("list");
        QTest::newRow("points") << "0001.csv" << kGoodPoints << QStringList() << "records";
        QTest::newRow("B-scan by its header") << "0001.csv" << kBScan << QStringList() << "values";
        // The .SCAN extension counts in upper case too, and 504 zero bytes are enough to give a
        // points list.
        QTest::newRow("A-scan by its extension") << "x.SCAN" << QByteArray(504, '\0') << QStringList() << "points";
        // Forced to a B-scan, the points file gives values, but its serial reads as empty.
        QTest::newRow("--kind wins") << "0001.csv" << kGoodPoints << QStringList{"--kind", "b"} << "values";
    }

    void parseTellsTheKind()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, options);
        QFETCH(QString, list);
        QTemporaryDir dir;
        QVERIFY(writeAll(dir.filePath(name), bytes));
        const CliRun run = runCli(QStringList{"parse", dir.filePath(name), "--json"} + options);
        QCOMPARE(run.exitCode, 0);
        const QJsonObject parsed = parseJson(run.out).toObject();
        QVERIFY2(parsed.value(list).isArray(), qPrintable(run.out));
        if (list == QLatin1String("values"))
            QCOMPARE(parsed.value("serialId").toString(), options.isEmpty() ? "01234" : QString());
    }

    // Only regular files are read, so nothing can block the command or feed it without end.
    void parseFailures_data()
    {
        // {DIR} is replaced by a temporary folder, and the fixture column names what to create
        // there.
        QTest::addColumn<QString>("path"); // in a temporary folder {DIR}; empty: the fixture's own
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("message");
        QTest::newRow("A-scan below 24 bytes") << "{DIR}/short.scan" << "short A-scan" << "A-scan file too short";
        QTest::newRow("missing file") << "{DIR}/missing.csv" << "" << "cannot read";
        QTest::newRow("FIFO") << "{DIR}/fifo.csv" << "fifo" << "not a regular file";
        // /dev/zero and /dev/urandom never end, so they must be refused without being read.
        QTest::newRow("endless device") << "/dev/zero" << "" << "not a regular file";
        QTest::newRow("random device") << "/dev/urandom" << "" << "not a regular file";
        QTest::newRow("folder") << "{DIR}" << "" << "not a regular file";
        // 513 MiB is 537919488 bytes, one MiB above the 512 MiB limit of 536870912.
        QTest::newRow("over 512 MiB") << "{DIR}/huge.csv" << "sparse 513 MiB" << "holds 537919488 bytes, more than the 536870912";
    }

    void parseFailures()
    {
        QFETCH(QString, path);
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        QTemporaryDir dir;
        path.replace(QStringLiteral("{DIR}"), dir.path());
        // 23 bytes are one short of the 24 an A-scan needs. A FIFO without a writer would block a
        // reader that opened it, and the 513 MiB file is sparse, so it takes almost no disk.
        if (fixture == QLatin1String("short A-scan"))
            QVERIFY(writeAll(path, QByteArray(23, '\1')));
        else if (fixture == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (fixture.startsWith(QLatin1String("sparse")))
            QVERIFY(writeAll(path, QByteArray()) && QFile(path).resize(qint64(513) << 20));
        const CliRun run = runCli({"parse", path});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        // The error must name both the path and the reason.
        QVERIFY2(run.err.contains(path) && run.err.contains(message), qPrintable(run.err));
    }

    // Running out of memory is a failure like any other, not a silent success.
    void parseOutOfMemoryFails()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer reserves its shadow memory at start, which no address-space limit allows");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath("0001.csv");
        // A sparse 300 MiB file, larger than the 200 MiB address-space limit set below.
        QVERIFY(writeAll(path, QByteArray()) && QFile(path).resize(qint64(300) << 20));
        QProcess process;
        // The modifier runs in the child before exec, so the limit binds only the program, not the
        // test.
        process.setChildProcessModifier([] {
            // 200 << 20 is 200 MiB, used as both the soft and the hard limit.
            const rlimit limit{200 << 20, 200 << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        startCli(process, {"parse", path});
        const CliRun run = finish(process);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.trimmed(), QStringLiteral("not enough memory to finish the command"));
    }

    // A name that is not valid UTF-8 still names its file.
    void parseOpensAnyFileName()
    {
        QTemporaryDir dir;
        // The bytes 0xFF 0xFE can never appear in valid UTF-8.
        const QByteArray name = QFile::encodeName(dir.path()) + "/Line \xff\xfe.csv";
        // The file is made from the raw byte name, which a QString could not carry through to the
        // file system.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        const bool written = ::write(fd, kGoodPoints.constData(), size_t(kGoodPoints.size())) == kGoodPoints.size();
        ::close(fd);
        // QProcess passes arguments as UTF-8; the shell passes the bytes themselves.
        const CliRun run = runCli({"-c", QStringLiteral("exec \"$0\" parse \"$(printf '%s/Line \\377\\376.csv' \"$1\")\" --json"),
                                   QStringLiteral(VELMORA_CLI), dir.path()},
                                  QStringLiteral("en_US"), QStringLiteral("/bin/sh"));
        ::unlink(name.constData()); // the temporary folder cannot name it
        QVERIFY(written);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(parseJson(run.out).toObject().value("records").toArray().size(), 1);
    }

    // SIGTERM ends a parse that is busy writing its output, at once.
    void parseEndsOnSignal()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("0001.csv");
        QByteArray bytes = "SerialId;01234\r\n";
        // 200000 records produce far more output than a pipe buffer holds.
        for (int i = 0; i < 200000; ++i)
            bytes += "24.01.31;12:00:00;10.5;5920;0;1\r\n";
        QVERIFY(writeAll(path, bytes));
        QProcess process;
        startCli(process, {"parse", path});
        // Unread, the output pipe fills and the program waits to write.
        QVERIFY(process.waitForReadyRead(10000));
        // SIGTERM reaches the program while it is blocked on that write.
        QVERIFY(signalProcess(process, SIGTERM));
        const CliRun run = finish(process);
        // SIGTERM ends the run with the same 130 and message as an interrupt.
        QCOMPARE(run.exitCode, 130);
        QCOMPARE(run.err.trimmed(), QStringLiteral("velmora-cli: interrupted"));
    }

    void storageListsAFolder()
    {
        GaugeFolder folder;
        const CliRun projects = runCli(QStringList{"storage", "ls", "--json"} + folder.source());
        QCOMPARE(projects.err, QString());
        QCOMPARE(projects.exitCode, 0);
        // The root project has the empty name. Each project counts its files per section, and in a
        // plain folder neither is current.
        QCOMPARE(parseJson(projects.out).toArray(),
                 (QJsonArray{QJsonObject{{"name", ""}, {"metr", 1}, {"a", 0}, {"b", 0}, {"current", false}},
                             QJsonObject{{"name", "Line 7"}, {"metr", 1}, {"a", 1}, {"b", 1}, {"current", false}}}));

        const CliRun files = runCli(QStringList{"storage", "ls", "Line 7", "--json"} + folder.source());
        QCOMPARE(files.exitCode, 0);
        QStringList listed;
        // "records" is absent for scans, so textOf gives "" and those lines end in a space.
        for (const QJsonValue &file : parseJson(files.out).toArray())
            listed.append(file["kind"].toString() + QLatin1Char(' ') + file["name"].toString() + QLatin1Char(' ') + textOf(file["records"]));
        // The points file counts 3 records, its bad line included.
        QCOMPARE(listed, (QStringList{"metr 0001.csv 3", "a 240131120000.scan ", "b 240131120500.csv "}));

        const CliRun root = runCli(QStringList{"storage", "ls", "/", "metr"} + folder.source());
        QCOMPARE(root.exitCode, 0);
        QVERIFY2(root.out.contains(QLatin1String("0002.csv")) && !root.out.contains(QLatin1String("0001.csv")), qPrintable(root.out));

        const CliRun missing = runCli(QStringList{"storage", "ls", "Line 8"} + folder.source());
        QCOMPARE(missing.exitCode, 1);
        QCOMPARE(missing.out, QString());
        QCOMPARE(missing.err.trimmed(), QStringLiteral("Not found: Line 8"));
    }

    void storageListsTheDemoGauge()
    {
        const CliRun projects = runCli({"storage", "ls", "--demo", "--json"});
        QCOMPARE(projects.err, QString());
        QCOMPARE(projects.exitCode, 0);
        QString current;
        // The demo gauge marks one project as current, and its name is used for the next listing.
        for (const QJsonValue &project : parseJson(projects.out).toArray()) {
            if (project["current"].toBool())
                current = project["name"].toString();
        }
        QVERIFY2(!current.isEmpty(), qPrintable(projects.out));

        const CliRun files = runCli({"storage", "ls", current, "metr", "--demo", "--json"});
        QCOMPARE(files.exitCode, 0);
        const QJsonArray list = parseJson(files.out).toArray();
        QVERIFY2(!list.isEmpty() && list.first()["records"].isDouble(), qPrintable(files.out));
    }

    void storageGetSavesTheFileUnchanged()
    {
        GaugeFolder folder;
        QTemporaryDir out;
        const QString target = out.filePath("copy.csv");
        const CliRun run = runCli(QStringList{"storage", "get", "Line 7", "metr", "0001.csv", "--out", target} + folder.source());
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // The file must match byte for byte, CR LF and bad line included.
        QCOMPARE(readAll(target), kDamagedPoints);
    }

    void storageRemoveRecordChecksTheCount_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("left");
        // --count must equal the 3 records the file holds. A stale 2 refuses the removal, leaves
        // the file as it was and exits 1.
        QTest::newRow("count the user saw is stale") << "2" << 1 << kDamagedPoints;
        // Index 2 is the last line, since the bad line holds index 1. Removing it leaves the
        // header, the first record and the bad line.
        QTest::newRow("count matches") << "3" << 0
                                       << QByteArray("SerialId;01234\r\n"
                                                     "24.01.31;12:00:00;10.5;5920;0;1\r\n"
                                                     "24.01.31;12:00:30;ten;5920;0;1\r\n");
    }

    void storageRemoveRecordChecksTheCount()
    {
        QFETCH(QString, count);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, left);
        GaugeFolder folder;
        const CliRun run = runCli(QStringList{"storage", "rm-record", "Line 7", "0001.csv", "2", "--count", count, "--json"} + folder.source());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(readAll(folder.path("Line 7/0001.csv")), left);
        if (exitCode == 0) {
            QCOMPARE(run.err, QString());
            // The answer gives the records left: 3 − 1 = 2.
            QCOMPARE(parseJson(run.out).toObject(), (QJsonObject{{"records", 2}}));
        } else {
            QCOMPARE(run.out, QString());
            QVERIFY2(run.err.contains(QLatin1String("changed")), qPrintable(run.err));
        }
    }

    void storageExportWritesWorkbooksAndCsv_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {OUT} stands for the output folder
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QStringList>("sheets"); // as a spreadsheet reader sees them
        // --out writes one workbook, while --out-dir writes one per file, named after it. Each
        // sheet is titled with the file name without its extension.
        QTest::newRow("one workbook") << QStringList{"Line 7", "metr", "--out", "{OUT}/Line 7.xlsx"}
                                      << QStringList{"Line 7.xlsx"} << QByteArray("PK") << QStringList{"0001"};
        QTest::newRow("a workbook per file") << QStringList{"/", "metr", "--out-dir", "{OUT}"}
                                             << QStringList{"0002.xlsx"} << QByteArray("PK") << QStringList{"0002"};
        QTest::newRow("B-scans") << QStringList{"Line 7", "b", "240131120500.csv", "--out", "{OUT}/b.xlsx"}
                                 << QStringList{"b.xlsx"} << QByteArray("PK") << QStringList{"240131120500"};
        // The CSV starts with a UTF-8 byte order mark, uses semicolons and CR LF, and under en_US
        // shows the date as month/day/year and the thickness with two decimals.
        QTest::newRow("points as CSV")
            << QStringList{"Line 7", "metr", "0001.csv", "--csv", "--out", "{OUT}/0001.csv"} << QStringList{"0001.csv"}
            << QByteArray("\xEF\xBB\xBF#;Date;Time;Thickness, mm;Velocity, m/s;Mode;Probe\r\n1;01/31/2024;12:00:00;10.50;")
            << QStringList();
    }

    void storageExportWritesWorkbooksAndCsv()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, written);
        QFETCH(QByteArray, start);
        GaugeFolder folder;
        QTemporaryDir out;
        arguments.replaceInStrings(QStringLiteral("{OUT}"), out.path());
        const CliRun run = runCli(QStringList{"storage", "export"} + arguments + folder.source());
        QCOMPARE(run.err, QString()); // no progress when standard error is not a terminal
        QCOMPARE(run.exitCode, 0);
        // Only the expected file is written into the output folder.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), written);
        const QByteArray bytes = readAll(out.filePath(written.first()));
        // An xlsx workbook is a zip archive, so it starts with "PK".
        QVERIFY2(bytes.startsWith(start), bytes.left(120).constData());
        QFETCH(QStringList, sheets);
        // The CSV row has no sheets to inspect.
        if (sheets.isEmpty())
            return;
        QStringList titles;
        for (const QJsonValue &sheet : QJsonDocument::fromJson(runPython({QStringLiteral(INSPECT_XLSX), out.filePath(written.first())}))
                                           .object()
                                           .value("sheets")
                                           .toArray())
            titles.append(sheet["title"].toString());
        QCOMPARE(titles, sheets);
    }

    // A folder that is not there is named, in the user's language; nothing is written.
    void missingFoldersAreNamed_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {DIR} stands for the gauge's folder, {OUT} for an empty one
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("source") << QStringList{"storage", "ls", "--dir", "{OUT}/VG"} << "en_US" << "there is no folder {OUT}/VG";
        QTest::newRow("source in Ukrainian") << QStringList{"storage", "ls", "--dir", "{OUT}/VG"} << "uk_UA" << "теки {OUT}/VG не існує";
        QTest::newRow("source is a file") << QStringList{"storage", "ls", "--dir", "{DIR}/0002.csv"} << "en_US"
                                          << "{DIR}/0002.csv is not a folder";
        QTest::newRow("export folder") << QStringList{"storage", "export", "/", "metr", "--out-dir", "{OUT}/x", "--dir", "{DIR}"}
                                       << "ru_RU" << "папки {OUT}/x не существует";
        // A missing parent folder of an output file is reported as a write failure; the program
        // does not create it.
        QTest::newRow("workbook's folder") << QStringList{"storage", "export", "/", "metr", "--out", "{OUT}/x/a.xlsx", "--dir", "{DIR}"}
                                           << "en_US" << "cannot write {OUT}/x/a.xlsx: no such file or folder";
        QTest::newRow("file's folder") << QStringList{"storage", "get", "/", "metr", "0002.csv", "--out", "{OUT}/x/a.csv", "--dir", "{DIR}"}
                                       << "uk_UA" << "не вдалося записати {OUT}/x/a.csv: немає такого файлу чи теки";
    }

    void missingFoldersAreNamed()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, language);
        QFETCH(QString, message);
        GaugeFolder folder;
        QTemporaryDir out;
        // The placeholders are replaced in both the message and the arguments before the run.
        message.replace(QStringLiteral("{OUT}"), out.path()).replace(QStringLiteral("{DIR}"), folder.path());
        arguments.replaceInStrings(QStringLiteral("{OUT}"), out.path()).replaceInStrings(QStringLiteral("{DIR}"), folder.path());
        const CliRun run = runCli(arguments, language);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, message + QLatin1Char('\n'));
        // Nothing was written into the output folder.
        QVERIFY(QDir(out.path()).isEmpty());
    }

    // Output that did not reach its file is a failure, never a success.
    void unwritableOutputFails_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {DIR} stands for the gauge's folder
        QTest::newRow("storage ls") << QStringList{"storage", "ls", "--dir", "{DIR}"};
        QTest::newRow("parse") << QStringList{"parse", "{DIR}/Line 7/0001.csv"};
        QTest::newRow("info --json") << QStringList{"info", "--json", "--demo"};
        QTest::newRow("live --json") << QStringList{"live", "--json", "--count", "3", "--demo"};
        // Even the help text must fail with exit 1 when it cannot be written.
        QTest::newRow("--help") << QStringList{"--help"};
    }

    void unwritableOutputFails()
    {
        QFETCH(QStringList, arguments);
        GaugeFolder folder;
        arguments.replaceInStrings(QStringLiteral("{DIR}"), folder.path());
        QProcess process;
        // /dev/full opens but fails every write with no space left, so the program meets the error
        // on its first write or flush.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        startCli(process, arguments);
        const CliRun run = finish(process);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.endsWith(QLatin1String("cannot write the output: no space left on the device\n")), qPrintable(run.err));
    }

    void storageExportOfAnEmptySectionFails()
    {
        GaugeFolder folder;
        QTemporaryDir out;
        // The root folder holds no B-scans, so there is nothing to export.
        const CliRun run = runCli(QStringList{"storage", "export", "/", "b", "--out", out.filePath("x.xlsx")} + folder.source());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.err.trimmed().isEmpty());
        QVERIFY(QDir(out.path()).isEmpty());
    }

    // The chart drawn offscreen into a PNG of the asked size, whatever the kind of file.
    void plotDrawsEachKindOfFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("warning");
        // A damaged points file is still drawn, with the bad line as a warning. Without --size, a
        // points chart is 1100×150 and a B-scan chart 1100×360.
        QTest::newRow("damaged points file") << "Line 7/0001.csv" << QStringList{"--lang", "en"} << QSize(1100, 150)
                                             << "line 3: invalid record  24.01.31;12:00:30;ten;5920;0;1";
        QTest::newRow("A-scan, dark, sized") << "Line 7/a-scan/scan.scan" << QStringList{"--theme", "dark", "--size", "800x400"}
                                            << QSize(800, 400) << "";
        QTest::newRow("B-scan") << "Line 7/b-scan/240131120500.csv" << QStringList{"--lang", "ru"} << QSize(1100, 360) << "";
    }

    void plotDrawsEachKindOfFile()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QSize, size);
        QFETCH(QString, warning);
        GaugeFolder folder;
        // An A-scan with peaks is written beside the fixture's zeroed one, under the name the
        // A-scan row plots.
        QVERIFY(writeAll(folder.path("Line 7/a-scan/scan.scan"), aScanWithEchoes()));
        const QString out = folder.path("chart.png");
        const CliRun run = runCli(QStringList{"plot", folder.path(file), "--out", out} + options);
        QCOMPARE(run.exitCode, 0);
        // The program prints the path it wrote.
        QVERIFY2(run.out.contains(out), qPrintable(run.out));
        // The size is read from the PNG header, not from what the program prints.
        QCOMPARE(pngSize(out), size);
        QCOMPARE(run.err.trimmed(), warning);
    }

    void plotFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a measurement file") << QByteArray("hello;world\n") << "is not a measurement file";
        QTest::newRow("points file without records") << QByteArray("SerialId;01234\r\n") << "no records yet";
    }

    void plotFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.csv"));
        QVERIFY(writeAll(path, content));
        const CliRun run = runCli({"plot", path, "--out", dir.filePath(QStringLiteral("chart.png"))});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // A failed plot leaves no file behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("chart.png"))));
    }

    void wrongUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList{"format"};
        QTest::newRow("unknown option") << QStringList{"ports", "--verbose"};
        QTest::newRow("info without port") << QStringList{"info"};
        QTest::newRow("live without port") << QStringList{"live", "--count", "3"};
        QTest::newRow("port without value") << QStringList{"info", "--port"};
        // A count must be a whole number of at least 1.
        QTest::newRow("count of zero") << QStringList{"live", "--port", "/dev/null", "--count", "0"};
        QTest::newRow("count not a number") << QStringList{"live", "--port", "/dev/null", "--count", "three"};
        // --count and --record belong to live only.
        QTest::newRow("count with info") << QStringList{"info", "--port", "/dev/null", "--count", "3"};
        QTest::newRow("record with info") << QStringList{"info", "--demo", "--record", "x.xlsx"};
        QTest::newRow("two commands") << QStringList{"info", "live", "--port", "/dev/null"};
        QTest::newRow("parse without a file") << QStringList{"parse"};
        QTest::newRow("parse of an unknown kind") << QStringList{"parse", "x.csv", "--kind", "c"};
        QTest::newRow("storage without a source") << QStringList{"storage", "ls"};
        // A storage command takes exactly one source.
        QTest::newRow("storage with two sources") << QStringList{"storage", "ls", "--dir", "/tmp", "--demo"};
        QTest::newRow("unknown storage command") << QStringList{"storage", "rm", "--demo"};
        QTest::newRow("get without --out") << QStringList{"storage", "get", "/", "metr", "0001.csv", "--demo"};
        QTest::newRow("export of A-scans") << QStringList{"storage", "export", "/", "a", "--out", "x.xlsx", "--demo"};
        QTest::newRow("CSV of two files")
            << QStringList{"storage", "export", "/", "metr", "1.csv", "2.csv", "--csv", "--out", "x.csv", "--demo"};
        QTest::newRow("rm-record without --count") << QStringList{"storage", "rm-record", "/", "0001.csv", "0", "--demo"};
        QTest::newRow("rm-record of a negative index")
            << QStringList{"storage", "rm-record", "/", "0001.csv", "-1", "--count", "3", "--demo"};
        QTest::newRow("plot without --out") << QStringList{"plot", "x.csv"};
        QTest::newRow("plot of a port") << QStringList{"plot", "x.csv", "--out", "x.png", "--demo"};
        QTest::newRow("plot size too small") << QStringList{"plot", "x.csv", "--out", "x.png", "--size", "100x50"};
        QTest::newRow("plot in an unknown theme") << QStringList{"plot", "x.csv", "--out", "x.png", "--theme", "blue"};
        QTest::newRow("theme without plot") << QStringList{"parse", "x.csv", "--theme", "dark"};
        QTest::newRow("speed without a subcommand") << QStringList{"speed", "--demo"};
        QTest::newRow("speed of an unknown subcommand") << QStringList{"speed", "show", "--demo"};
        QTest::newRow("speed set without a port") << QStringList{"speed", "set", "5920"};
        // Velocities are whole numbers from 1000 to 19999 m/s, as wrongValueNamesItsRule shows.
        QTest::newRow("velocity below the range") << QStringList{"speed", "set", "999", "--demo"};
        QTest::newRow("velocity above the range") << QStringList{"speed", "set", "20000", "--demo"};
        QTest::newRow("velocity with a fraction") << QStringList{"speed", "set", "1500.5", "--demo"};
        QTest::newRow("speed set of two velocities") << QStringList{"speed", "set", "5920", "6000", "--demo"};
        QTest::newRow("speed select without an id") << QStringList{"speed", "select", "--demo"};
        QTest::newRow("speed select of letters") << QStringList{"speed", "select", "abc", "--demo"};
        QTest::newRow("speed list with an operand") << QStringList{"speed", "list", "1", "--demo"};
        QTest::newRow("probe select of a negative index") << QStringList{"probe", "select", "-1", "--demo"};
        QTest::newRow("probe delete of letters") << QStringList{"probe", "delete", "one", "--demo"};
        // Probe serials range from 0 to 99999.
        QTest::newRow("probe serial above the range") << QStringList{"probe", "add", "1", "100000", "--demo"};
        QTest::newRow("probe serial of letters") << QStringList{"probe", "add", "1", "abc", "--demo"};
        QTest::newRow("probe add without a serial") << QStringList{"probe", "add", "1", "--demo"};
        QTest::newRow("probe type of letters") << QStringList{"probe", "add", "P111", "5", "--demo"};
        QTest::newRow("settings set without changes") << QStringList{"settings", "set", "--demo"};
        QTest::newRow("setting without a value") << QStringList{"settings", "set", "brightness", "--demo"};
        QTest::newRow("setting without a key") << QStringList{"settings", "set", "=3", "--demo"};
        QTest::newRow("unknown setting") << QStringList{"settings", "set", "contrast=3", "--demo"};
        // Brightness ranges from 1 to 5.
        QTest::newRow("setting out of its range") << QStringList{"settings", "set", "brightness=6", "--demo"};
        QTest::newRow("setting not in its list") << QStringList{"settings", "set", "lang=de", "--demo"};
        QTest::newRow("bool setting of 2") << QStringList{"settings", "set", "sound=2", "--demo"};
        QTest::newRow("negative setting") << QStringList{"settings", "set", "tolmin=-1", "--demo"};
        QTest::newRow("limits crossed") << QStringList{"settings", "set", "tolmin=500", "tolmax=400", "--demo"};
        QTest::newRow("setting given twice") << QStringList{"settings", "set", "sound=1", "sound=0", "--demo"};
        QTest::newRow("clock without a subcommand") << QStringList{"clock", "--demo"};
        QTest::newRow("reset-settings with an operand") << QStringList{"reset-settings", "all", "--demo"};
        QTest::newRow("erase without --confirm-sn") << QStringList{"erase", "--demo"};
        // A server address over plain http is refused, as is an option given no address.
        QTest::newRow("firmware server over plain http") << QStringList{"ports", "--firmware-server", "http://fw.example/"};
        QTest::newRow("firmware server without an address") << QStringList{"ports", "--firmware-server"};
        // A serial made only of spaces counts as none.
        QTest::newRow("erase with a blank serial") << QStringList{"erase", "--confirm-sn", "  ", "--demo"};
        QTest::newRow("--confirm-sn with settings") << QStringList{"settings", "get", "--confirm-sn", "01234", "--demo"};
        QTest::newRow("reset-settings without --confirm-sn") << QStringList{"reset-settings", "--demo"};
        QTest::newRow("firmware without a subcommand") << QStringList{"firmware", "--demo"};
        QTest::newRow("firmware check with an operand") << QStringList{"firmware", "check", "2.5.0"};
        QTest::newRow("firmware model not VG-N") << QStringList{"firmware", "check", "--model", "VG100"};
        QTest::newRow("--yes without flash") << QStringList{"firmware", "check", "--yes", "--demo"};
        QTest::newRow("--yes without firmware") << QStringList{"info", "--yes", "--demo"};
        QTest::newRow("download without --out") << QStringList{"firmware", "download", "2.5.0"};
        // "2.5a" is no version, while "2.6" is accepted elsewhere.
        QTest::newRow("download of no version") << QStringList{"firmware", "download", "2.5a", "--out", "x.fwud"};
        QTest::newRow("download from a gauge") << QStringList{"firmware", "download", "2.5.0", "--out", "x.fwud", "--demo"};
        QTest::newRow("flash without a gauge") << QStringList{"firmware", "flash", "x.fwud", "--yes"};
        QTest::newRow("flash of nothing") << QStringList{"firmware", "flash", "--yes", "--demo"};
        QTest::newRow("flash of a file and a version")
            << QStringList{"firmware", "flash", "x.fwud", "--release", "2.5.0", "--yes", "--demo"};
        QTest::newRow("flash with --model") << QStringList{"firmware", "flash", "x.fwud", "--model", "VG-100", "--yes", "--demo"};
        QTest::newRow("flash with --out") << QStringList{"firmware", "flash", "x.fwud", "--out", "y", "--yes", "--demo"};
        // Nobody to answer the question: refused before the gauge is touched.
        QTest::newRow("flash without a terminal or --yes") << QStringList{"firmware", "flash", "--release", "2.5.0", "--demo"};
    }

    void wrongUsage()
    {
        QFETCH(QStringList, arguments);
        const CliRun run = runCli(arguments);
        // Exit status 2 means wrong usage, distinct from 1 for a failed command. Nothing goes to
        // standard output.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        QVERIFY(!run.err.trimmed().isEmpty());
    }

    // Checked before the port is opened: a missing port would otherwise fail with 1.
    void wrongValueNamesItsRule_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Values are trimmed, so " 9 " is read as 9 and is still out of range. The valid sound=1
        // must not hide the bad brightness.
        QTest::newRow("int") << QStringList{"settings", "set", "sound=1", "brightness= 9 "} << "brightness: a whole number from 1 to 5";
        QTest::newRow("enum") << QStringList{"settings", "set", "lang=de"} << "lang: one of uk, en, ru";
        QTest::newRow("bool") << QStringList{"settings", "set", "eee=yes"} << "eee: 0 or 1";
        // 65536 is one above the largest allowed, 65535.
        QTest::newRow("hundredths") << QStringList{"settings", "set", "diffbase=65536"}
                                    << "diffbase: a whole number of hundredths of a millimetre from 0 to 65535";
        // The limits are checked against each other whatever order they are given in.
        QTest::newRow("limits") << QStringList{"settings", "set", "tolmax=400", "tolmin=401"}
                                << "tolmin: the lower limit cannot exceed the upper one";
        // 19999.5 fails as a fraction, even though it is below 20000.
        QTest::newRow("velocity") << QStringList{"speed", "set", "19999.5"} << "From 1000 to 19999 m/s.";
        QTest::newRow("probe serial") << QStringList{"probe", "add", "1", " 100000 "} << "The probe serial number is a whole number from 0 to 99999.";
    }

    void wrongValueNamesItsRule()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const CliRun run = runCli(arguments + QStringList{"--port", "/nonexistent/tty"});
        QCOMPARE(run.exitCode, 2);
        // Only the first line of the error is compared, so more may follow.
        QCOMPARE(lines(run.err).value(0), QStringLiteral("velmora-cli: ") + message);
    }

    void helpExplainsEveryCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("firstWord");
        QTest::newRow("--help") << QStringList{"--help"} << "en_US" << "Usage:";
        QTest::newRow("-h") << QStringList{"-h"} << "en_US" << "Usage:";
        QTest::newRow("in Ukrainian") << QStringList{"--help"} << "uk_UA" << "Використання:";
        QTest::newRow("in Russian") << QStringList{"--help"} << "ru_RU" << "Использование:";
        // A locale without a translation gets the Ukrainian text.
        QTest::newRow("other languages fall back to Ukrainian") << QStringList{"--help"} << "de_DE" << "Використання:";
    }

    void helpExplainsEveryCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, language);
        QFETCH(QString, firstWord);
        const CliRun run = runCli(arguments, language);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QVERIFY2(run.out.startsWith(firstWord), qPrintable(run.out));
        // Every command and option name must appear in the full help.
        for (const char *word : {"ports", "info", "live", "parse", "storage", "ls", "get", "export", "rm-record",
                                 "--port", "--dir", "--out", "--out-dir", "--csv", "--kind", "--count", "--json", "--help",
                                 "plot", "--size", "--theme", "--lang", "speed", "probe", "settings", "clock",
                                 "reset-settings", "erase", "--confirm-sn", "firmware", "check", "download", "flash",
                                 "--model", "--release", "--yes", "--firmware-server"})
            QVERIFY2(run.out.contains(QLatin1String(word)), word);
    }

    // A command's help is its part of the usage, with the options every command takes.
    void helpOfOneCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("leftOut");
        // The storage help shows its own commands and the common options, and leaves out other
        // commands and the exit status section.
        QTest::newRow("storage") << QStringList{"storage", "--help"}
                                 << QStringList{"Usage:", "Commands:", "storage ls", "storage rm-record", "SOURCE is --dir ROOT",
                                                "scans). PROJECT / is the root", "Options:", "--json", "--version"}
                                 << QStringList{"live --port", "speed set", "firmware flash", "Exit status"};
        // -h after a subcommand shows the whole gauge-parameters group, speed included, but
        // neither probes nor storage.
        QTest::newRow("speed, -h after") << QStringList{"speed", "set", "-h"}
                                         << QStringList{"Gauge parameters", "speed list|get", "speed select ID", "--demo"}
                                         << QStringList{"probe list", "storage ls", "SOURCE is"};
        // --help may also come before the command.
        QTest::newRow("plot") << QStringList{"--help", "plot"} << QStringList{"Charts:", "plot FILE", "--theme light|dark"}
                              << QStringList{"Commands:", "parse FILE"};
    }

    void helpOfOneCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, leftOut);
        const CliRun run = runCli(arguments);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        for (const QString &text : shown)
            QVERIFY2(run.out.contains(text), qPrintable(text + QStringLiteral(" not in\n") + run.out));
        for (const QString &text : leftOut)
            QVERIFY2(!run.out.contains(text), qPrintable(text + QStringLiteral(" in\n") + run.out));
    }

    // Every program tells the one version the project has.
    void versionOfEachProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        // All three must print the same VELMORA_VERSION, which is joined into the expected text
        // when the test is compiled.
        QTest::newRow("velmora-cli") << VELMORA_CLI << "velmora-cli";
        QTest::newRow("velmora-vgsim") << VGSIM << "velmora-vgsim";
        QTest::newRow("velmora-fwserve") << FWSERVE << "velmora-fwserve";
    }

    void versionOfEachProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        const CliRun run = runCli({"--version"}, QStringLiteral("en_US"), program);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, name + QStringLiteral(" " VELMORA_VERSION "\n"));
    }

    // An option's value after "=", and operands after "--" that look like options.
    void optionValuesAndEndOfOptions()
    {
        GaugeFolder folder;
        QTemporaryDir out;
        const QString target = out.filePath("copy.csv");
        // The --opt=value form is used for both options.
        const CliRun joined = runCli({"storage", "get", "/", "metr", "0002.csv", "--out=" + target, "--dir=" + folder.path()});
        QCOMPARE(joined.err, QString());
        QCOMPARE(joined.exitCode, 0);
        QCOMPARE(readAll(target), kGoodPoints);

        // After "--", "-1" is taken as the index rather than an option, and fails as a value with
        // exit 2.
        const CliRun ended = runCli({"storage", "rm-record", "--dir", folder.path(), "--count", "3", "--", "/", "0002.csv", "-1"});
        QCOMPARE(ended.exitCode, 2);
        QVERIFY2(ended.err.startsWith(QLatin1String("velmora-cli: INDEX needs a whole number")), qPrintable(ended.err));
        // After "--", "--json" is an operand that ports does not take, and the error names it.
        const CliRun notAnOption = runCli({"ports", "--", "--json"});
        QCOMPARE(notAnOption.exitCode, 2);
        QVERIFY2(notAnOption.err.contains(QLatin1String("--json")), qPrintable(notAnOption.err));
    }

    // As a new user tries it: vgsim on a pseudo-terminal, velmora-cli on the path it prints.
    void againstTheVirtualGauge_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("protocol");
        QTest::newRow("protocol v2") << "v2" << "app" << 2;
        QTest::newRow("command line only") << "v1" << "app" << 1;
        QTest::newRow("bootloader") << "bootloader" << "bootloader" << 1;
    }

    void againstTheVirtualGauge()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, mode);
        QFETCH(int, protocol);
        VirtualGaugeProcess vgsim({"--firmware", firmware, "--rate", "100"});
        QVERIFY(vgsim.started());

        const CliRun info = vgsim.run({"info", "--json"});
        QCOMPARE(info.err, QString());
        QCOMPARE(info.exitCode, 0);
        const QJsonObject identity = QJsonDocument::fromJson(info.out.toUtf8()).object();
        QCOMPARE(identity.value("mode").toString(), mode);
        QCOMPARE(identity.value("protocol").toInt(), protocol);

        // Only application firmware streams readings, so the bootloader row checks identification
        // alone.
        if (mode == QLatin1String("app")) {
            const CliRun live = vgsim.run({"live", "--count", "20"});
            QVERIFY2(live.err.startsWith(QLatin1String("Readings: ")), qPrintable(live.err));
            QCOMPARE(live.exitCode, 0);
            QCOMPARE(lines(live.out).size(), 20);
        }
        // The simulator must end with 0 on SIGTERM.
        QCOMPARE(vgsim.stop(), 0);
    }

    // A typed velocity has no entry; a selected entry is the velocity in use.
    void speedSetAndSelect()
    {
        VirtualGaugeProcess gauge;
        QVERIFY(gauge.started());
        // Whitespace around the velocity is trimmed. A typed velocity comes back as v alone, with
        // no entry id.
        QCOMPARE(gauge.json({"speed", "set", " 6100 "}), QJsonValue(QJsonObject{{"v", 6100}}));
        QCOMPARE(gauge.json({"speed", "get"}), QJsonValue(QJsonObject{{"v", 6100}}));

        const QJsonArray list = gauge.json({"speed", "list"}).toArray();
        QVERIFY(list.size() > 10);
        // The last entry of the list is selected, and the answer carries its id, v, name and cat.
        const QJsonObject entry = list.last().toObject();
        const QJsonObject selected{{"id", entry["id"]}, {"v", entry["v"]}, {"name", entry["name"]}, {"cat", entry["cat"]}};
        QVERIFY(entry["id"].isDouble());
        QCOMPARE(gauge.json({"speed", "select", QString::number(entry["id"].toInteger())}), QJsonValue(selected));
        QCOMPARE(gauge.json({"speed", "get"}), QJsonValue(selected));
        // After select, the list marks that entry as current.
        QVERIFY(gauge.json({"speed", "list"}).toArray().last()["current"].toBool());

        // An unknown id exits 1 and leaves the selection unchanged.
        const CliRun unknown = gauge.run({"speed", "select", "99999"});
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY2(unknown.err.contains(QLatin1String("no entry 99999")), qPrintable(unknown.err));
        QCOMPARE(gauge.json({"speed", "get"}), QJsonValue(selected));
    }

    // Added up to the gauge's 20, the 21st refused by the gauge; deleted and selected by index.
    void probesAddSelectDelete()
    {
        VirtualGaugeProcess gauge;
        QVERIFY(gauge.started());
        const QJsonObject before = probeList(gauge);
        // The demo gauge comes with some probes, with room for more below its 20.
        const qsizetype seeded = before["probes"].toArray().size();
        QVERIFY(seeded > 0 && seeded < 20);
        // The first template's type is used, so the adds are accepted.
        const QString type = QString::number(before["templates"].toArray().first()["type"].toInt());

        const QJsonArray added = gauge.json({"probe", "add", type, " 777 "})["probes"].toArray();
        QCOMPARE(added.size(), seeded + 1);
        QCOMPARE(added.last()["sn"].toInt(), 777);
        QCOMPARE(added.last()["type"].toInt(), type.toInt());
        // With 3 seeded probes, the add above makes 4, and serials 4 to 19 add 16 more, reaching
        // 20.
        for (qsizetype n = seeded + 1; n < 20; ++n)
            QCOMPARE(gauge.run({"probe", "add", type, QString::number(n)}).exitCode, 0);
        // The 21st add exits 1 with the gauge's refusal.
        const CliRun full = gauge.run({"probe", "add", type, "21"});
        QCOMPARE(full.exitCode, 1);
        QCOMPARE(full.err.trimmed(), QStringLiteral("The probe list is full (20). Delete one to add another."));
        QCOMPARE(probeList(gauge)["probes"].toArray().size(), 20);

        // Deleting index 0 shifts the rest down, so the former second probe now comes first.
        const QJsonArray left = gauge.json({"probe", "delete", "0"})["probes"].toArray();
        QCOMPARE(left.size(), 19);
        QCOMPARE(left.first()["sn"], before["probes"].toArray().at(1)["sn"]);
        // Index 18 is the last of the 19 left.
        const QJsonArray current = gauge.json({"probe", "select", "18"})["probes"].toArray();
        QVERIFY(current.last()["current"].toBool());
        // Index 19 no longer exists.
        QCOMPARE(gauge.run({"probe", "delete", "19"}).exitCode, 1);
        QCOMPARE(gauge.run({"probe", "add", "999", "1"}).exitCode, 1);
        QCOMPARE(probeList(gauge)["probes"].toArray().size(), 19);
    }

    // Valid changes are written, the limits in an order the gauge takes one at a time;
    // a bad value or limits that cross the gauge's own are wrong usage and send nothing.
    void settingsChecksAndWrites()
    {
        VirtualGaugeProcess gauge;
        QVERIFY(gauge.started());
        // Keys and values are trimmed, and the answer gives each setting as text.
        const QJsonObject written = gauge.json({"settings", "set", "brightness= 4", " lang =en"}).toObject();
        QCOMPARE(written["brightness"].toString(), QStringLiteral("4"));
        QCOMPARE(written["lang"].toString(), QStringLiteral("en"));

        // Above the upper limit now, so the new upper limit goes first.
        const QJsonObject raised = gauge.json({"settings", "set", "tolmin=1500", "tolmax=2000"}).toObject();
        QCOMPARE(raised["tolmin"].toString(), QStringLiteral("1500"));
        QCOMPARE(raised["tolmax"].toString(), QStringLiteral("2000"));
        // Below the lower limit now, so the new lower limit goes first.
        const QJsonObject lowered = gauge.json({"settings", "set", "tolmax=800", "tolmin=700"}).toObject();
        QCOMPARE(lowered["tolmin"].toString(), QStringLiteral("700"));
        QCOMPARE(lowered["tolmax"].toString(), QStringLiteral("800"));
        const QJsonObject stored = gaugeSettings(gauge);
        // The set answer holds all the settings, so it equals a fresh read.
        QCOMPARE(stored, lowered);

        // sound=0 is valid, but the bad brightness makes the whole command wrong usage, so sound
        // is not sent either.
        const CliRun bad = gauge.run({"settings", "set", "sound=0", "brightness=6"});
        QCOMPARE(bad.exitCode, 2);
        QVERIFY2(bad.err.startsWith(QLatin1String("velmora-cli: brightness: a whole number from 1 to 5")), qPrintable(bad.err));
        // tolmin 2500 would cross the tolmax of 800 now on the gauge, so the gauge's current value
        // takes part in the check.
        const CliRun crossed = gauge.run({"settings", "set", "sound=0", "tolmin=2500"});
        QCOMPARE(crossed.exitCode, 2);
        QVERIFY2(crossed.err.startsWith(QLatin1String("velmora-cli: tolmin: the lower limit cannot exceed the upper one")), qPrintable(crossed.err));
        // Neither refused command changed any setting.
        QCOMPARE(gaugeSettings(gauge), stored);
    }

    // A cable pulled during a change: the link's reason, and whether the change had
    // gone out before it. The gauge drops the link on its request number `dropAfter` + 1.
    void changeCutByALostLink_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("dropAfter");
        QTest::addColumn<QString>("outcome");
        // With 2, the third request is cut, before the velocity went out. With 8, the cut comes
        // after it.
        QTest::newRow("while reading the velocities") << QStringList{"speed", "set", "6100"} << "2" << "Nothing on the gauge was changed.";
        QTest::newRow("velocity set, list cut") << QStringList{"speed", "set", "6100"} << "8" << "The velocity had been sent;";
        QTest::newRow("erased, refresh cut") << QStringList{"erase", "--confirm-sn", "04711"} << "2" << "The erase had been sent;";
        QTest::newRow("reset, reading cut") << QStringList{"reset-settings", "--confirm-sn", "04711"} << "2" << "The reset had been sent;";
    }

    void changeCutByALostLink()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, dropAfter);
        QFETCH(QString, outcome);
        // --serial 04711 gives the gauge the serial that the erase and reset rows confirm.
        VirtualGaugeProcess gauge({"--drop-after", dropAfter, "--serial", "04711"});
        QVERIFY(gauge.started());
        const CliRun run = gauge.run(arguments);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(QLatin1String("The link to the gauge was lost: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(outcome), qPrintable(run.err));
    }

    void settingRefusedByTheGauge()
    {
        // --usb-drive opens the gauge's storage on the PC, which blocks setting changes.
        VirtualGaugeProcess gauge({"--usb-drive"});
        QVERIFY(gauge.started());
        const QJsonObject before = gaugeSettings(gauge);
        const CliRun refused = gauge.run({"settings", "set", "sound=0"});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.err.trimmed(), QStringLiteral("sound: The device storage is open on the PC — changes are blocked."));
        QCOMPARE(gaugeSettings(gauge), before);
    }

    // Set to the PC's time, the gauge then reports it; a command-line gauge is set but not read.
    void clockSetThenGet()
    {
        VirtualGaugeProcess gauge;
        QVERIFY(gauge.started());
        const QJsonObject set = gauge.json({"clock", "set"}).toObject();
        const auto time = [](const QJsonValue &value) { return QDateTime::fromString(value.toString(), Qt::ISODate); };
        QVERIFY(time(set["sent"]).isValid());
        // Each pair of times must lie within one second of each other.
        QVERIFY(qAbs(time(set["sent"]).secsTo(time(set["pcTime"]))) <= 1);
        QVERIFY(qAbs(time(set["sent"]).secsTo(time(set["time"]))) <= 1);
        const QJsonObject read = gauge.json({"clock", "get"}).toObject();
        QVERIFY(qAbs(time(read["time"]).secsTo(time(read["pcTime"]))) <= 1);

        VirtualGaugeProcess commandLine({"--firmware", "v1"});
        QVERIFY(commandLine.started());
        // A command-line gauge can be set, but it offers no clock reading and no settings, so
        // those exit 1.
        QVERIFY(commandLine.json({"clock", "set"})["sent"].isString());
        QCOMPARE(commandLine.run({"clock", "get"}).exitCode, 1);
        QCOMPARE(commandLine.run({"settings", "get"}).exitCode, 1);
    }

    // Only with the gauge's serial number, as the page asks for it.
    void resetSettingsRestoresTheDefaults()
    {
        VirtualGaugeProcess gauge({"--serial", "04711"});
        QVERIFY(gauge.started());
        const QJsonObject defaults = gaugeSettings(gauge);
        const QJsonValue changed = gauge.json({"settings", "set", "brightness=5", "sound=0"});
        QVERIFY(changed.isObject());
        // A wrong serial is wrong usage, exit 2, and nothing on the gauge changes.
        const CliRun wrong = gauge.run({"reset-settings", "--confirm-sn", "01234"});
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY2(wrong.err.startsWith(QLatin1String("velmora-cli: The serial number does not match.")), qPrintable(wrong.err));
        // The set answer holds all the settings, so it equals what the gauge reports now.
        QCOMPARE(QJsonValue(gaugeSettings(gauge)), changed);

        const CliRun reset = gauge.run({"reset-settings", "--confirm-sn", "04711"});
        QCOMPARE(reset.exitCode, 0);
        QCOMPARE(reset.out.trimmed(), QStringLiteral("Settings have been reset."));
        QCOMPARE(gaugeSettings(gauge), defaults);
    }

    // Only with the gauge's serial number; a gauge whose storage is open as a USB drive
    // refuses to erase until the drive is switched off, which the command does first.
    void eraseNeedsTheSerialNumber()
    {
        VirtualGaugeProcess gauge({"--usb-drive", "--serial", "04711"});
        QVERIFY(gauge.started());
        // There must be files first, or an erase down to 0 would prove nothing.
        const int files = storedFiles(gauge);
        QVERIFY(files > 0);
        const CliRun wrong = gauge.run({"erase", "--confirm-sn", "01234"});
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY2(wrong.err.startsWith(QLatin1String("velmora-cli: The serial number does not match.")), qPrintable(wrong.err));
        QCOMPARE(storedFiles(gauge), files);

        // Spaces around the serial are trimmed.
        const CliRun erased = gauge.run({"erase", "--confirm-sn", " 04711 "});
        QCOMPARE(erased.err, QString());
        QCOMPARE(erased.exitCode, 0);
        QCOMPARE(erased.out.trimmed(), QStringLiteral("The device memory has been erased."));
        QCOMPARE(storedFiles(gauge), 0);
    }

    // An update as a technician runs it on each kind of gauge, and its outcomes:
    // the result card, the exit status and the firmware the gauge runs afterwards.
    void flashOverAPortThatFollowsTheGauge_data()
    {
        QTest::addColumn<QStringList>("gauge");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("running");
        // The default gauge runs 2.5.0, which the card names as the previous version. The
        // bootloader row has no previous version to name.
        QTest::newRow("protocol v2") << QStringList() << "2.6.0" << 0 << "Firmware updated to 2.6.0\nPrevious version: 2.5.0\n" << "2.6.0";
        QTest::newRow("command line") << QStringList{"--firmware", "v1"} << "2.6.0" << 0
                                      << "Firmware updated to 2.6.0\nPrevious version: 1.7.2\n" << "2.6.0";
        QTest::newRow("bootloader") << QStringList{"--firmware", "bootloader"} << "2.6.0" << 0 << "Firmware updated to 2.6.0\n" << "2.6.0";
        // Flashing the version already running is no error. The card says why the version stayed
        // the same.
        QTest::newRow("the same version") << QStringList() << "2.5.0" << 0
                                          << "Version unchanged: 2.5.0\nThe bootloader probably rejected the image (damaged file or "
                                             "firmware for another device). If you flashed the same version, this is expected.\n"
                                          << "2.5.0";
        // The final check fails twice, one more than the single retry, so the update fails and
        // 2.5.0 still runs.
        QTest::newRow("final check failed twice") << QStringList{"--bad-verify", "2"} << "2.6.0" << 1
                                                  << "Update failed\nThe written image did not match the file even after a retry. "
                                                     "The firmware is unchanged — please try again.\n"
                                                  << "2.5.0";
    }

    void flashOverAPortThatFollowsTheGauge()
    {
        QFETCH(QStringList, gauge);
        QFETCH(QString, version);
        QFETCH(int, exitCode);
        QFETCH(QString, card);
        QFETCH(QString, running);
        const QTemporaryDir dir;
        const QString file = dir.filePath("update.fwud");
        QVERIFY(writeAll(file, VirtualGauge::firmwareImage("VG-100", version)));
        // The gauge's link follows it to its new path after the restart, as a
        // /dev/serial/by-id/ link does; a quick bootloader, as the wait is under test.
        const QString link = dir.filePath("gauge");
        // --flash-ms 500 keeps the restart short.
        VirtualGaugeProcess vgsim(gauge + QStringList{"--flash-ms", "500", "--link", link});
        QVERIFY(vgsim.started());

        // --yes answers the question, since standard input is no terminal.
        const CliRun flashed = runCli({"firmware", "flash", file, "--yes", "--port", link});
        // No progress without a terminal.
        QCOMPARE(flashed.err, QString());
        QCOMPARE(flashed.out, card);
        QCOMPARE(flashed.exitCode, exitCode);
        // The running version is read back from the gauge over its link.
        QCOMPARE(vgsim.json({"info"}).toObject().value("fwVersion").toString(), running);
    }

    // On a terminal: the question, the phases on standard error, and Ctrl-C during
    // the transfer, after which the gauge still runs its firmware.
    void flashOnATerminalAsksAndCancels()
    {
        const QTemporaryDir dir;
        const QString file = dir.filePath("update.fwud");
        QVERIFY(writeAll(file, VirtualGauge::firmwareImage("VG-100", "2.6.0", 200000)));
        // Slow answers keep the transfer going until Ctrl-C.
        VirtualGaugeProcess vgsim({"--late-answer", "20"});
        QVERIFY(vgsim.started());
        const PseudoTerminal terminal;
        QProcess cli;
        // Standard input and error go to the terminal's slave, so the program asks there. Standard
        // output stays a pipe for the result card.
        cli.setStandardInputFile(terminal.path());
        cli.setStandardErrorFile(terminal.path());
        startCli(cli, {"firmware", "flash", file, "--port", vgsim.path()});

        // The terminal turns \n into \r\n, hence the CR LF in the expected text.
        const QByteArray question = terminal.readUntil("Type y and press Enter to update: ");
        QVERIFY2(question.contains("Update the firmware?\r\nFile: update.fwud\r\n"), question.constData());
        terminal.write("y\n");
        // Reading up to a percent sign waits for the first progress figure.
        const QByteArray sending = terminal.readUntil("%");
        QVERIFY2(sending.contains("Do not disconnect the device.") && sending.contains("Sending firmware: "), sending.constData());
        QVERIFY(signalProcess(cli, SIGINT));

        const CliRun cancelled = finish(cli);
        // The result card goes to standard output, not to the terminal.
        QCOMPARE(cancelled.out, "Update failed\nThe update was cancelled: the device discarded what it had received and keeps its firmware.\n");
        QCOMPARE(cancelled.exitCode, 130);
        // The gauge still runs the firmware it had.
        QCOMPARE(vgsim.json({"info"}).toObject().value("fwVersion").toString(), "2.5.0");
    }

    // A second Ctrl-C while the transfer stops ends the program at once, saying
    // what that leaves the gauge in.
    void flashCutOffByASecondInterrupt()
    {
        const QTemporaryDir dir;
        const QString file = dir.filePath("update.fwud");
        QVERIFY(writeAll(file, VirtualGauge::firmwareImage("VG-100", "2.6.0", 200000)));
        // Slow answers: the transfer runs until Ctrl-C, and stopping it takes a while.
        VirtualGaugeProcess vgsim({"--late-answer", "300"});
        QVERIFY(vgsim.started());
        QProcess cli;
        startCli(cli, {"firmware", "flash", file, "--yes", "--port", vgsim.path()});
        // Two seconds let the transfer get under way before the first interrupt.
        QTest::qWait(2000);
        QVERIFY(signalProcess(cli, SIGINT));
        // The second interrupt comes 50 ms later, while stopping is still slow under the 300 ms
        // answers.
        QTest::qWait(50);
        signalProcess(cli, SIGINT); // the second one cuts at once, if the first has not ended it yet

        const CliRun cut = finish(cli);
        QCOMPARE(cut.out, QString());
        QCOMPARE(cut.err, "velmora-cli: interrupted during the firmware transfer: the device keeps its firmware but may "
                          "still wait for the image; restart it before updating again\n");
        QCOMPARE(cut.exitCode, 130);
    }

    // Ctrl-C once the gauge restarts: the wait ends at once, saying what to
    // check; the gauge flashes all the same.
    void flashInterruptedWhileTheGaugeRestarts()
    {
        const QTemporaryDir dir;
        const QString file = dir.filePath("update.fwud");
        QVERIFY(writeAll(file, VirtualGauge::firmwareImage("VG-100", "2.6.0")));
        const QString link = dir.filePath("gauge");
        // --flash-ms 3000 keeps the gauge restarting long enough for the interrupt to land in the
        // wait.
        VirtualGaugeProcess vgsim({"--flash-ms", "3000", "--link", link});
        QVERIFY(vgsim.started());
        const PseudoTerminal terminal;
        QProcess cli;
        // Only standard error is a terminal here, so the phases are shown there. --yes skips the
        // question.
        cli.setStandardErrorFile(terminal.path());
        startCli(cli, {"firmware", "flash", file, "--yes", "--port", link});
        QByteArray shown;
        // Reads one byte at a time until the restart phase appears. An empty read means 10 s
        // passed with nothing, and the test fails showing what came.
        while (!shown.contains("The device is flashing and restarting. Waiting")) {
            const QByteArray more = terminal.read(1);
            QVERIFY2(!more.isEmpty(), shown.constData());
            shown += more;
        }
        QVERIFY(signalProcess(cli, SIGINT));

        const CliRun interrupted = finish(cli);
        QCOMPARE(interrupted.out, "The update was interrupted while the device restarted\nThe device may already run the new "
                                  "firmware. Once it has started, connect it and check its firmware version; if it stays "
                                  "in bootloader mode, send the image again.\n");
        QCOMPARE(interrupted.exitCode, 130);
        // The link comes back once the gauge has restarted; the test waits up to 10 s for it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 10000);
        QCOMPARE(vgsim.json({"info"}).toObject().value("fwVersion").toString(), "2.6.0");
    }

    void flashRefusesADamagedFileUnsent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << "The file is empty.";
        QTest::newRow("a space") << QByteArray(" ") << "This is not a .fwud firmware file.";
        // 1048577 is one byte over 1 MiB.
        QTest::newRow("a byte over 1 MiB") << QByteArray(1048577, 'A') << "The file is too large for the update area.";
    }

    void flashRefusesADamagedFileUnsent()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QTemporaryDir dir;
        const QString file = dir.filePath("update.fwud");
        QVERIFY(writeAll(file, content));
        PseudoTerminal pty;
        ScriptedGauge gauge(pty, Firmware::V2);

        const CliRun run = runCli({"firmware", "flash", file, "--yes", "--port", pty.path()});
        // The message starts with the file's path.
        QCOMPARE(run.err, file + ": " + message + "\n");
        QCOMPARE(run.exitCode, 1);
        gauge.stop();
        // The file was refused before the port was used, so the gauge received nothing at all.
        QCOMPARE(gauge.received(), QByteArrayList());
    }

    // The server's list, alone and against the demo gauge (VG-100 running 2.5.0).
    void checkListsTheServersVersions()
    {
        const FirmwareFolder folder;
        const FirmwareServerProcess server(folder.dir.path());
        QVERIFY(!server.address().isEmpty());

        const CliRun alone = runCli(QStringList{"firmware", "check", "--json"} + server.option());
        QCOMPARE(alone.err, QString());
        QCOMPARE(alone.exitCode, 0);
        const QJsonObject list = parseJson(alone.out).toObject();
        QCOMPARE(list.value("device").toString(), "VG-100");
        QJsonArray versions = list.value("versions").toArray();
        QCOMPARE(versions.size(), 3);
        // The url is the server address plus the model's folder and the file name from the
        // manifest.
        QCOMPARE(versions[1].toObject(), QJsonObject({{"version", "2.6.0"},
                                                      {"url", server.address() + "VG-100/2.6.0.fwud"},
                                                      {"size", folder.v260.size()},
                                                      {"sha256", sha256(folder.v260)}}));

        const CliRun demo = runCli(QStringList{"firmware", "check", "--demo", "--json"} + server.option());
        QCOMPARE(demo.exitCode, 0);
        versions = parseJson(demo.out).toObject().value("versions").toArray();
        QStringList marks;
        for (const QJsonValue &version : versions) {
            const QJsonObject entry = version.toObject();
            marks.append(QStringLiteral("%1 current=%2 newer=%3").arg(entry["version"].toString()).arg(entry["current"].toBool()).arg(entry["newer"].toBool()));
        }
        // Newest first. Against a 2.5.0 gauge, 2.5.0 is current and both later versions are newer.
        QCOMPARE(marks, QStringList({"2.7.0 current=0 newer=1", "2.6.0 current=0 newer=1", "2.5.0 current=1 newer=0"}));

        // A model with no folder on the server exits 1.
        const CliRun other = runCli(QStringList{"firmware", "check", "--model", "VG-300"} + server.option());
        QCOMPARE(other.err, "There are no updates on the server for VG-300.\n");
        QCOMPARE(other.exitCode, 1);
    }

    void downloadTakesOnlyTheListedImage_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("error");
        QTest::newRow("listed") << "2.6.0" << QString();
        // "2.6" matches the listed 2.6.0.
        QTest::newRow("listed as 2.6") << "2.6" << QString();
        // The image was downloaded but failed its digest, so nothing is left at the output path.
        QTest::newRow("another digest") << "2.7.0" << "The downloaded image is damaged (sha256 mismatch). Try again.\n";
        QTest::newRow("not listed") << "2.8" << "The server lists no version 2.8 for VG-100.\n";
    }

    void downloadTakesOnlyTheListedImage()
    {
        QFETCH(QString, version);
        QFETCH(QString, error);
        const FirmwareFolder folder;
        const FirmwareServerProcess server(folder.dir.path());
        const QTemporaryDir out;
        const QString file = out.filePath("image.fwud");

        const CliRun run = runCli(QStringList{"firmware", "download", version, "--out", file} + server.option());
        QCOMPARE(run.err, error);
        QCOMPARE(run.exitCode, error.isEmpty() ? 0 : 1);
        // The file exists only after a good download.
        QCOMPARE(QFileInfo::exists(file), error.isEmpty());
        // Both the 2.6.0 and 2.6 rows must fetch the 2.6.0 image.
        if (error.isEmpty())
            QCOMPARE(readAll(file), folder.v260);
    }

    // A server version is downloaded and checked before the demo gauge is updated with it.
    void flashInstallsAServerVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("error");
        QTest::newRow("verified") << "2.6.0" << "Firmware updated to 2.6.0\nPrevious version: 2.5.0\n" << QString();
        QTest::newRow("another digest") << "2.7.0" << QString() << "The downloaded image is damaged (sha256 mismatch). Try again.\n";
    }

    void flashInstallsAServerVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, card);
        QFETCH(QString, error);
        const FirmwareFolder folder;
        const FirmwareServerProcess server(folder.dir.path());

        const CliRun run = runCli(QStringList{"firmware", "flash", "--release", version, "--demo", "--yes"} + server.option());
        QCOMPARE(run.err, error);
        QCOMPARE(run.out, card);
        QCOMPARE(run.exitCode, error.isEmpty() ? 0 : 1);
    }

    void demoGaugeNeedsNoPort()
    {
        // --demo may also come before the command.
        const CliRun run = runCli({"--demo", "info"});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QLatin1String("VG-")), qPrintable(run.out));
    }

    void portsListsQuietly()
    {
        // Which ports exist depends on the machine, so only quiet success and agreement between
        // the two forms are checked.
        const CliRun text = runCli({"ports"});
        QCOMPARE(text.err, QString());
        QCOMPARE(text.exitCode, 0);

        const CliRun json = runCli({"ports", "--json"});
        QCOMPARE(json.err, QString());
        QCOMPARE(json.exitCode, 0);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isArray(), qPrintable(json.out));
        const QJsonArray candidates = document.array();
        // The text form prints one line per candidate.
        QCOMPARE(candidates.size(), lines(text.out).size());
        for (const QJsonValue &candidate : candidates) {
            const QJsonObject entry = candidate.toObject();
            QVERIFY(entry.value("label").isString());
            QVERIFY(entry.value("likely").isBool());
        }
    }
};

// The main function creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
