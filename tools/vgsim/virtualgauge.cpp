#include "virtualgauge.h"

#include "clock.h"
#include "crc32.h"
#include "gaugecatalogue.h"
#include "simrequests.h"
#include "simstorage.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <deque>
#include <random>
#include <set>

using namespace vgsim;

namespace {

using Mode = VirtualGauge::Mode;

// Timing of the gauge's own work.
constexpr qint64 kDropAfterRestartMs = 200;  // the USB link goes away after a restart command
constexpr qint64 kBootMs = 2000;             // a restart without a new image
constexpr qint64 kFlashMs = 8000;            // the bootloader flashing a new image
constexpr qint64 kUpdateEraseMs = 1500;      // erasing the firmware update area
constexpr qint64 kUpdateVerifyMs = 500;      // checking the written image
constexpr qint64 kMemEraseMs = 4000;         // erasing the storage
constexpr qint64 kPaceTickMs = 10;           // output pacing of a slow link
constexpr qsizetype kLiveBacklog = 4096;     // a slow link's backlog beyond which readings are skipped
constexpr qsizetype kUpdateZone = 1048576;   // update area, in image characters
constexpr qsizetype kMaxLine = 65536;        // a longer line without an end is dropped
constexpr qsizetype kV1DropAfterBytes = 4096; // a pulled cable during a command-line image stream
constexpr double kTrueVelocity = 5920;       // the sample plate is carbon steel

const QByteArray kCliEnd = QByteArrayLiteral("\r\n");
const QString kBadArgs = QStringLiteral("bad_args");
const QString kNotFound = QStringLiteral("not_found");

bool isVersion(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]+)+$"));
    return pattern.match(text).hasMatch();
}

// "at least": part by part from the left, a missing part counting as 0.
bool versionAtLeast(const QString &version, const QString &than)
{
    const QStringList a = version.split(u'.');
    const QStringList b = than.split(u'.');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a[i].toInt() : 0;
        const int y = i < b.size() ? b[i].toInt() : 0;
        if (x != y)
            return x > y;
    }
    return true;
}

int majorOf(const QString &version)
{
    return version.section(u'.', 0, 0).toInt();
}

bool isHexText(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

QString crcText(std::uint32_t crc)
{
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}

bool isCrcText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{8}$"));
    return pattern.match(text).hasMatch();
}

std::optional<qint64> wholeNumber(const QString &text, qint64 max)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,10}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const qint64 n = text.toLongLong();
    if (n > max)
        return std::nullopt;
    return n;
}

} // namespace

struct VirtualGauge::Private : SimContext
{
    Private(Clock &clock, SimOptions options);
    ~Private() override;

    // SimContext
    QString serialId() const override { return options.serialId; }
    QDateTime gaugeTime() const override { return timeBase.addMSecs(clock.now() - timeRef); }
    bool mscOn() const override { return msc; }
    bool memoryScreenOpen() const override { return memoryScreen; }
    void sendEvent(const QString &name, const SimFields &fields) override;

    // Output.
    struct OutItem
    {
        QByteArray bytes;
        std::function<void()> after;
    };
    QByteArray lineEnd() const { return options.crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n"); }
    void write(const QByteArray &bytes, std::function<void()> after = {});
    void writeLater(qint64 ms, const QByteArray &bytes, std::function<void()> after = {});
    void paceTick();
    qsizetype backlog() const;
    void later(qint64 ms, std::function<void()> callback);
    void cancelLater();

    // Input.
    void processInput();
    void cliLine(const QByteArray &raw);
    void appCommand(const QString &line, QList<QByteArray> &answer);
    void bootloaderCommand(const QString &line, QList<QByteArray> &answer);
    void cliAnswer(const QList<QByteArray> &lines, qint64 extraMs = 0, std::function<void()> after = {});
    QList<QByteArray> helpLines() const;
    QByteArray banner() const;
    void streamData(const QByteArray &bytes, bool end);
    void v2Line(const QByteArray &raw);
    void handleRequest(SimRequest request);
    void answerBytes(const QByteArray &bytes);

    // Protocol v2 requests.
    void installRequests();
    void installDeviceRequests();
    void installVelocityRequests();
    void installProbeRequests();
    void installSettingsRequests();
    void installFirmwareRequests();
    void addRequest(const char *name, SimRequests::Handler handler);
    bool refuseWhileDriveOn(SimAnswer &answer) const;
    SimFields speedFields() const;
    SpeedEntry *findSpeed(const QString &id);
    std::optional<int> probeIndex(const SimRequest &r) const;
    SimFields infoFields() const;
    SimFields periphFields() const;
    SimFields params() const;
    void sendCfg();

    // Live readings.
    void startStream();
    void stopStream();
    void saveShownReading();
    int liveProbeType() const;
    bool liveEee() const;
    void streamDue();
    void streamTick();
    std::optional<int> sample();

    // Restarts, links and firmware.
    void resetSession();
    void dropLink();
    void restart();
    void boot();
    void abortUpdate();

    Clock &clock;
    SimOptions options;
    VirtualGauge::Send send;
    std::function<void()> onDrop;
    std::unique_ptr<QTemporaryDir> tempDir;
    QString root;
    SimRequests requests;
    std::unique_ptr<SimStorage> storage;
    std::mt19937 rng;

    // What is installed and running.
    Mode mode = Mode::CommandLine;
    bool appValid = true;
    bool appSpeaksV2 = true;
    QString appVersion;
    QString bootVersion;

    // The link session, reset by a restart or a pulled cable.
    QByteArray input;
    bool echo = true;
    bool listening = false; // command line
    bool live = false;      // protocol v2
    bool fwStream = false;  // command line: image bytes until "x"
    std::optional<SimRequest> pendingData; // fwud_data waiting for its payload
    qsizetype pendingDataLength = 0;

    // Output state.
    std::deque<OutItem> out;
    ClockTimer paceTimer;
    double paceCredit = 0;
    std::set<Clock::Handle> pending;
    quint64 session = 0; // changes at every restart and pulled cable
    bool unplugged = false; // between a pulled cable and the host noticing it

    // The answer being written.
    struct Current
    {
        QByteArray prefix; // "id "
        QByteArray bytes;
        bool rowOpen = false;
        bool expectBlock = false;
        bool cut = false;
        qint64 delayMs = 0;
        std::function<void()> after;
    };
    std::optional<Current> current;

    // Faults.
    int busyProbesLeft = 0;
    int v2Requests = 0;
    int blocksSent = 0;
    bool dropAfterFired = false;
    bool dropTransferFired = false;

    // Gauge state.
    QDateTime timeBase;
    qint64 timeRef = 0;
    bool msc = false;
    bool memoryScreen = false;
    qint64 batteryRef = 0;
    QString accessory;
    QString accessoryName;
    QString chargerState; // empty: follows the battery
    QString chargerLimit = QStringLiteral("none");
    int chargerLost = 0;
    QList<SpeedEntry> speeds;
    int speedV = 0;
    std::optional<int> speedId;
    QList<ProbeEntry> probes;
    int currentProbe = -1;
    QMap<QString, QString> settings;

    // Firmware update area.
    bool updErased = false;
    bool updProgramming = false;
    qint64 updExpected = 0;
    QByteArray updData;
    std::optional<QByteArray> updReady; // verified image, flashed at the next restart

    // Live stream.
    ClockTimer liveTimer;
    ClockTimer saveTimer;             // the technician pressing save while measuring
    std::optional<int> lastReading;   // the reading on the screen
    qint64 streamStart = 0; // when the stream started, on the clock
    qint64 streamTicks = 0; // readings (or lift-off checks) made since
    quint32 seq = 0;
    bool contact = true;
    qint64 phaseEnd = 0;
    double spotMm = 10.0;
    std::optional<int> lastSent; // command line: the last reading sent (nothing after a lift-off)
    bool ncSent = false;
};

VirtualGauge::Private::Private(Clock &clock_, SimOptions options_)
    : clock(clock_)
    , options(std::move(options_))
    , rng(options.seed)
    , paceTimer(clock_)
    , liveTimer(clock_)
    , saveTimer(clock_)
{
    using Firmware = SimOptions::Firmware;
    bootVersion = options.bootVersion.isEmpty() ? QStringLiteral("2.4") : options.bootVersion;
    appSpeaksV2 = options.firmware != Firmware::CommandLineOnly;
    appVersion = !options.fwVersion.isEmpty() ? options.fwVersion
                 : appSpeaksV2               ? QStringLiteral("2.5.0")
                                             : QStringLiteral("1.7.2");
    appValid = options.firmware != Firmware::Bootloader;
    mode = appValid ? Mode::CommandLine : Mode::Bootloader;
    echo = mode != Mode::Bootloader;
    busyProbesLeft = options.busyProbes;
    memoryScreen = options.memoryScreenOpen;
    accessory = options.accessory;

    timeBase = QDateTime::currentDateTime();
    timeBase.setTime(QTime(timeBase.time().hour(), timeBase.time().minute(), timeBase.time().second()));
    timeRef = clock.now();
    batteryRef = clock.now();

    speeds = speedCatalogue();
    const SpeedEntry &steel = *std::find_if(speeds.cbegin(), speeds.cend(), [](const SpeedEntry &e) { return e.cat == u"ferum"; });
    speedV = steel.v;
    speedId = steel.id;
    probes = {ProbeEntry{5, 12345, 0, 85, 40}, ProbeEntry{2, 23456, 0, 110, 36}};
    currentProbe = 0;
    settings = defaultSettings(options.lang);

    if (options.storageRoot.isEmpty()) {
        tempDir = std::make_unique<QTemporaryDir>();
        root = tempDir->path();
    } else {
        root = options.storageRoot;
    }
    installRequests();
    storage = std::make_unique<SimStorage>(root, *this);
    storage->seed(options.seed);
    storage->install(requests, options.maxChunk);
}

VirtualGauge::Private::~Private()
{
    cancelLater();
}

// ---------------------------------------------------------------- output

void VirtualGauge::Private::later(qint64 ms, std::function<void()> callback)
{
    auto handle = std::make_shared<Clock::Handle>(0);
    *handle = clock.schedule(ms, [this, handle, callback = std::move(callback)] {
        pending.erase(*handle);
        callback();
    });
    pending.insert(*handle);
}

void VirtualGauge::Private::cancelLater()
{
    for (const Clock::Handle handle : pending)
        clock.cancel(handle);
    pending.clear();
}

void VirtualGauge::Private::write(const QByteArray &bytes, std::function<void()> after)
{
    if (mode == Mode::Restarting || unplugged)
        return;
    if (!options.bytesPerSecond) {
        if (send && !bytes.isEmpty())
            send(bytes);
        if (after)
            after();
        return;
    }
    out.push_back({bytes, std::move(after)});
    if (!paceTimer.isActive()) {
        paceCredit = 0;
        paceTimer.startRepeating(kPaceTickMs, [this] { paceTick(); });
    }
}

void VirtualGauge::Private::writeLater(qint64 ms, const QByteArray &bytes, std::function<void()> after)
{
    if (ms <= 0) {
        write(bytes, std::move(after));
        return;
    }
    later(ms, [this, bytes, after = std::move(after), at = session]() mutable {
        if (at == session)
            write(bytes, std::move(after));
    });
}

void VirtualGauge::Private::paceTick()
{
    paceCredit += double(*options.bytesPerSecond) * kPaceTickMs / 1000.0;
    qsizetype budget = qsizetype(paceCredit);
    paceCredit -= double(budget);
    QByteArray chunk;
    std::vector<std::function<void()>> afters;
    while (budget > 0 && !out.empty()) {
        OutItem &item = out.front();
        const qsizetype n = std::min(budget, item.bytes.size());
        chunk += item.bytes.left(n);
        item.bytes.remove(0, n);
        budget -= n;
        if (item.bytes.isEmpty()) {
            if (item.after)
                afters.push_back(std::move(item.after));
            out.pop_front();
        }
    }
    // Empty items (a callback alone) go with the bytes before them.
    while (!out.empty() && out.front().bytes.isEmpty()) {
        if (out.front().after)
            afters.push_back(std::move(out.front().after));
        out.pop_front();
    }
    if (out.empty())
        paceTimer.stop();
    if (send && !chunk.isEmpty())
        send(chunk);
    const quint64 at = session;
    for (auto &after : afters) {
        if (at != session)
            break;
        after();
    }
}

qsizetype VirtualGauge::Private::backlog() const
{
    qsizetype n = 0;
    for (const OutItem &item : out)
        n += item.bytes.size();
    return n;
}

void VirtualGauge::Private::sendEvent(const QString &name, const SimFields &fields)
{
    if (mode != Mode::ProtocolV2)
        return;
    const QByteArray line = simEventLine(name, fields, lineEnd());
    if (current)
        current->bytes += line;
    else
        write(line);
}

// ---------------------------------------------------------------- input

void VirtualGauge::Private::processInput()
{
    const quint64 at = session;
    while (!input.isEmpty() && at == session) {
        if (mode == Mode::Restarting) {
            input.clear();
            return;
        }
        if (fwStream) {
            // Image bytes up to the end marker "x".
            const qsizetype end = input.indexOf('x');
            const QByteArray part = end < 0 ? std::exchange(input, QByteArray()) : input.left(end);
            if (end >= 0)
                input.remove(0, end + 1);
            streamData(part, end >= 0);
            continue;
        }
        if (mode == Mode::ProtocolV2) {
            if (pendingData) {
                const qsizetype n = std::min(pendingDataLength - pendingData->payload.size(), input.size());
                pendingData->payload += input.left(n);
                input.remove(0, n);
                if (pendingData->payload.size() == pendingDataLength)
                    handleRequest(*std::exchange(pendingData, std::nullopt));
                continue;
            }
            const qsizetype end = input.indexOf('\n');
            if (end < 0)
                break;
            const QByteArray line = input.left(end);
            input.remove(0, end + 1);
            v2Line(line);
            continue;
        }
        qsizetype end = -1;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (input[i] == '\n' || input[i] == '\r') {
                end = i;
                break;
            }
        }
        if (end < 0)
            break;
        const QByteArray line = input.left(end);
        input.remove(0, end + 1);
        cliLine(line);
    }
    if (input.size() > kMaxLine && !fwStream && !pendingData)
        input.clear();
}

QByteArray VirtualGauge::Private::banner() const
{
    if (mode == Mode::Bootloader)
        return options.model.toUtf8() + " Bootloader v" + bootVersion.toUtf8();
    return "Qor VgCli v" + QByteArray(appSpeaksV2 ? "2.1" : "1.3");
}

QList<QByteArray> VirtualGauge::Private::helpLines() const
{
    QList<QByteArray> lines = {"Available commands:", "  - help           show this list", "  - version        show the version"};
    if (mode == Mode::Bootloader) {
        if (versionAtLeast(bootVersion, QStringLiteral("2.4"))) {
            lines += "  - get_device     show the model";
            lines += "  - hw_version     show the board revision";
        }
    } else {
        lines += {"  - echo on|off    echo commands back",
                  "  - get_device     show the model",
                  "  - get_serial_id  show the serial number",
                  "  - fw_version     show the firmware version",
                  "  - hw_version     show the board revision",
                  "  - listen on      send each new reading; x stops",
                  "  - set_date       set_date DD.MM.YY",
                  "  - set_time       set_time HH:MM:SS"};
    }
    lines += {"  - fwud_erase     erase the firmware update area",
              "  - fwud_prog      receive a firmware image; the byte x ends it",
              "  - reboot         restart the device"};
    if (mode != Mode::Bootloader && appSpeaksV2)
        lines += "  - proto 2        switch to protocol v2";
    return lines;
}

void VirtualGauge::Private::cliAnswer(const QList<QByteArray> &lines, qint64 extraMs, std::function<void()> after)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + kCliEnd;
    writeLater(extraMs + options.lateAnswerMs.value_or(0), bytes, std::move(after));
}

void VirtualGauge::Private::cliLine(const QByteArray &raw)
{
    if (raw.isEmpty())
        return;
    if (echo)
        write(raw + kCliEnd);
    const QString line = QString::fromUtf8(raw).simplified();
    QList<QByteArray> answer;
    if (mode == Mode::Bootloader)
        bootloaderCommand(line, answer);
    else
        appCommand(line, answer);
    if (!answer.isEmpty())
        cliAnswer(answer);
}

void VirtualGauge::Private::appCommand(const QString &line, QList<QByteArray> &answer)
{
    static const QRegularExpression datePattern(QStringLiteral("^set_date ([0-9]{2})\\.([0-9]{2})\\.([0-9]{2})$"));
    static const QRegularExpression timePattern(QStringLiteral("^set_time ([0-9]{2}):([0-9]{2}):([0-9]{2})$"));
    if (line == u"proto 2" && appSpeaksV2) {
        // The probe's answer is a protocol v2 line and never late.
        if (busyProbesLeft > 0) {
            --busyProbesLeft;
            write("0 ERR busy" + lineEnd());
            return;
        }
        stopStream();
        listening = false;
        mode = Mode::ProtocolV2;
        write("0 OK proto=2" + lineEnd());
    } else if (line == u"proto 1" && appSpeaksV2) {
        write("0 OK proto=1" + lineEnd());
    } else if (line == u"help") {
        answer = helpLines();
    } else if (line == u"version") {
        answer = {banner()};
    } else if (line == u"echo off") {
        echo = false;
        answer = {"echo disabled"};
    } else if (line == u"echo on") {
        echo = true;
        answer = {"echo enabled"};
    } else if (line == u"get_device") {
        answer = {options.model.toUtf8()};
    } else if (line == u"get_serial_id") {
        answer = {options.serialId.toUtf8()};
    } else if (line == u"fw_version") {
        answer = {appVersion.toUtf8()};
    } else if (line == u"hw_version") {
        answer = {options.hwVersion.toUtf8()};
    } else if (line == u"listen on") {
        answer = {"start"};
        if (!listening) {
            listening = true;
            startStream();
        }
    } else if (line == u"x") {
        answer = {"listen off"};
        if (listening) {
            listening = false;
            stopStream();
        }
    } else if (const auto m = datePattern.match(line); m.hasMatch()) {
        const QDate date(2000 + m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (date.isValid()) {
            timeBase = QDateTime(date, gaugeTime().time());
            timeRef = clock.now();
            answer = {"success"};
        } else {
            answer = {"error: bad date"};
        }
    } else if (const auto m = timePattern.match(line); m.hasMatch()) {
        const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (time.isValid()) {
            timeBase = QDateTime(gaugeTime().date(), time);
            timeRef = clock.now();
            answer = {"success"};
        } else {
            answer = {"error: bad time"};
        }
    } else if (line == u"fwud_erase" || line == u"fwud_prog" || line == u"reboot") {
        bootloaderCommand(line, answer);
    } else {
        answer = QList<QByteArray>{"Unknown command: " + line.toUtf8()} + helpLines();
    }
}

// Also the firmware transfer and restart of the application's command line.
void VirtualGauge::Private::bootloaderCommand(const QString &line, QList<QByteArray> &answer)
{
    const bool knowsDevice = mode != Mode::Bootloader || versionAtLeast(bootVersion, QStringLiteral("2.4"));
    if (line == u"version") {
        answer = {"bootloader v" + bootVersion.toUtf8()};
    } else if (line == u"help") {
        answer = helpLines();
    } else if (line == u"get_device" && knowsDevice) {
        answer = {options.model.toUtf8()};
    } else if (line == u"hw_version" && knowsDevice) {
        answer = {options.hwVersion.toUtf8()};
    } else if (line == u"fwud_erase") {
        abortUpdate();
        updReady.reset();
        updErased = true;
        cliAnswer({"success"}, kUpdateEraseMs);
    } else if (line == u"fwud_prog") {
        if (!updErased) {
            answer = {"error: erase first"};
            return;
        }
        updErased = false;
        updData.clear();
        fwStream = true;
        answer = {"ready"};
    } else if (line == u"reboot") {
        restart();
    } else {
        answer = QList<QByteArray>{banner()} + helpLines();
    }
}

void VirtualGauge::Private::streamData(const QByteArray &bytes, bool end)
{
    updData += bytes;
    if (options.dropDuringTransfer && !dropTransferFired && (updData.size() >= kV1DropAfterBytes || end)) {
        dropTransferFired = true;
        dropLink();
        return;
    }
    if (!end)
        return;
    fwStream = false;
    QByteArray image = std::exchange(updData, QByteArray());
    image.replace('\r', QByteArray()).replace('\n', QByteArray());
    if (image.isEmpty() || !isHexText(image) || image.size() > kUpdateZone) {
        cliAnswer({"error: bad image"}, kUpdateVerifyMs);
        return;
    }
    updReady = image;
    cliAnswer({"ok"}, kUpdateVerifyMs);
}

void VirtualGauge::Private::v2Line(const QByteArray &raw)
{
    QByteArray bytes = raw;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.isEmpty())
        return;
    const QString line = QString::fromUtf8(bytes);
    if (line == u"proto 2") {
        // The detection probe of a program that reconnects.
        write("0 OK proto=2" + lineEnd());
        return;
    }
    std::optional<SimRequest> request = SimRequest::parse(line);
    if (!request)
        return;
    if (request->command == u"fwud_data" && !request->args.isEmpty()) {
        if (const auto length = wholeNumber(request->args.first(), kUpdateZone)) {
            pendingData = std::move(request);
            pendingDataLength = *length;
            if (pendingDataLength == 0)
                handleRequest(*std::exchange(pendingData, std::nullopt));
            return;
        }
    }
    handleRequest(std::move(*request));
}

void VirtualGauge::Private::handleRequest(SimRequest request)
{
    ++v2Requests;
    if (options.dropAfterRequests && !dropAfterFired && v2Requests > *options.dropAfterRequests) {
        dropAfterFired = true;
        dropLink();
        return;
    }
    current = Current();
    current->prefix = QByteArray::number(request.id) + ' ';
    {
        SimAnswer answer(request.id, [this](const QByteArray &bytes) { answerBytes(bytes); }, lineEnd());
        if (const SimRequests::Handler *handler = requests.find(request.command))
            (*handler)(request, answer);
        else
            answer.err(QStringLiteral("unknown"), request.command);
        if (!answer.finished() && !current->cut)
            answer.err(QStringLiteral("io"));
    }
    Current done = std::move(*current);
    current.reset();
    if (done.cut) {
        writeLater(done.delayMs, done.bytes, [this] { dropLink(); });
        return;
    }
    writeLater(done.delayMs + options.lateAnswerMs.value_or(0), done.bytes, std::move(done.after));
}

// Every byte of an answer passes here, which lets the faults act on its lines and blocks.
void VirtualGauge::Private::answerBytes(const QByteArray &bytes)
{
    Current &c = *current;
    if (c.cut)
        return;
    if (c.expectBlock) {
        c.expectBlock = false;
        ++blocksSent;
        QByteArray block = bytes;
        if (options.corruptBlock && blocksSent == *options.corruptBlock && !block.isEmpty())
            block[block.size() / 2] = char(block[block.size() / 2] ^ 0x5a);
        if (options.dropDuringTransfer && !dropTransferFired && block.size() >= 2) {
            dropTransferFired = true;
            c.bytes += block.left(block.size() / 2);
            c.cut = true;
            return;
        }
        c.bytes += block;
        return;
    }
    if (options.eventsBetweenRows && c.rowOpen)
        c.bytes += simEventLine(QStringLiteral("periph"), periphFields(), lineEnd());
    c.rowOpen = bytes.startsWith(c.prefix + '*');
    c.expectBlock = bytes.startsWith(c.prefix + "BIN ");
    c.bytes += bytes;
}

// ---------------------------------------------------------------- requests

SimFields VirtualGauge::Private::infoFields() const
{
    const int battery = int(std::min<qint64>(100, 78 + (clock.now() - batteryRef) / 120000));
    SimFields fields = {
        {QStringLiteral("device"), options.model},
        {QStringLiteral("sn"), options.serialId},
        {QStringLiteral("fw"), appVersion},
        {QStringLiteral("hw"), options.hwVersion},
        {QStringLiteral("boot"), bootVersion},
        {QStringLiteral("cli"), QStringLiteral("2.1")},
        {QStringLiteral("proto"), QStringLiteral("2")},
        {QStringLiteral("caps"), QStringLiteral("prj,metr,scan,speed,probe,cfg,periph")},
        {QStringLiteral("maxchunk"), QString::number(options.maxChunk)},
        {QStringLiteral("fs_total"), QString::number(storage->totalBytes())},
        {QStringLiteral("fs_free"), QString::number(storage->freeBytes())},
        {QStringLiteral("msc"), msc ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("bat"), QString::number(battery)},
        {QStringLiteral("bat_mv"), QString::number(3600 + battery * 6)},
        {QStringLiteral("lang"), settings.value(QStringLiteral("lang"))},
    };
    return fields;
}

SimFields VirtualGauge::Private::periphFields() const
{
    const bool full = clock.now() - batteryRef >= 22 * 120000;
    const QString state = !chargerState.isEmpty() ? chargerState : full ? QStringLiteral("done") : QStringLiteral("charging");
    SimFields fields = {{QStringLiteral("conn"), accessory.isEmpty() ? QStringLiteral("none") : accessory}};
    if (!accessoryName.isEmpty())
        fields.append({QStringLiteral("acc_name"), accessoryName});
    fields.append({QStringLiteral("chg"), state});
    fields.append({QStringLiteral("chg_lim"), chargerLimit});
    fields.append({QStringLiteral("chg_lost"), QString::number(chargerLost)});
    return fields;
}

int VirtualGauge::Private::liveProbeType() const
{
    return currentProbe >= 0 ? probes[currentProbe].type : kDefaultProbeType;
}

bool VirtualGauge::Private::liveEee() const
{
    const ProbeTemplate &t = probeTemplate(liveProbeType());
    return t.eeOnly || (t.ee && settings.value(QStringLiteral("eee")) == u"1");
}

SimFields VirtualGauge::Private::params() const
{
    return {{QStringLiteral("v"), QString::number(speedV)},
            {QStringLiteral("p"), QString::number(liveProbeType())},
            {QStringLiteral("e"), liveEee() ? QStringLiteral("1") : QStringLiteral("0")}};
}

void VirtualGauge::Private::sendCfg()
{
    sendEvent(QStringLiteral("cfg"), params());
}

void VirtualGauge::Private::installRequests()
{
    installDeviceRequests();
    installVelocityRequests();
    installProbeRequests();
    installSettingsRequests();
    installFirmwareRequests();
}

void VirtualGauge::Private::addRequest(const char *name, SimRequests::Handler handler)
{
    requests.add(QString::fromLatin1(name), std::move(handler));
}

// Changes that write the gauge's files wait while the PC has its USB drive.
bool VirtualGauge::Private::refuseWhileDriveOn(SimAnswer &answer) const
{
    if (!msc)
        return false;
    answer.err(QStringLiteral("denied"), QStringLiteral("msc"));
    return true;
}

SimFields VirtualGauge::Private::speedFields() const
{
    SimFields fields = {{QStringLiteral("v"), QString::number(speedV)}};
    if (speedId)
        fields.append({QStringLiteral("id"), QString::number(*speedId)});
    return fields;
}

SpeedEntry *VirtualGauge::Private::findSpeed(const QString &id)
{
    const auto n = wholeNumber(id, 99999);
    for (SpeedEntry &e : speeds) {
        if (n && e.id == *n)
            return &e;
    }
    return nullptr;
}

std::optional<int> VirtualGauge::Private::probeIndex(const SimRequest &r) const
{
    const auto n = wholeNumber(r.args.value(0), 99999);
    if (r.args.size() != 1 || !n || *n >= probes.size())
        return std::nullopt;
    return int(*n);
}

// Identity, link and clock, the USB drive and live mode.
void VirtualGauge::Private::installDeviceRequests()
{
    addRequest("info", [this](const SimRequest &, SimAnswer &a) { a.ok(infoFields()); });
    addRequest("periph", [this](const SimRequest &, SimAnswer &a) { a.ok(periphFields()); });
    addRequest("proto", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args == QStringList{QStringLiteral("1")}) {
            a.ok({{QStringLiteral("proto"), QStringLiteral("1")}});
            stopStream();
            live = false;
            mode = Mode::CommandLine;
        } else if (r.args == QStringList{QStringLiteral("2")}) {
            a.ok({{QStringLiteral("proto"), QStringLiteral("2")}});
        } else {
            a.err(kBadArgs, QStringLiteral("proto"));
        }
    });
    addRequest("reboot", [this](const SimRequest &, SimAnswer &a) {
        a.ok();
        current->after = [this] { restart(); };
    });
    addRequest("datetime", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args.size() > 1) {
            a.err(kBadArgs, QStringLiteral("time"));
            return;
        }
        if (r.args.size() == 1) {
            static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$"));
            const QDateTime time = QDateTime::fromString(r.args.first(), Qt::ISODate);
            if (!pattern.match(r.args.first()).hasMatch() || !time.isValid()) {
                a.err(kBadArgs, QStringLiteral("time"));
                return;
            }
            timeBase = time;
            timeRef = clock.now();
        }
        a.ok({{QStringLiteral("time"), gaugeTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))}});
    });
    addRequest("msc", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args == QStringList{QStringLiteral("on")})
            msc = true;
        else if (r.args == QStringList{QStringLiteral("off")})
            msc = false;
        else if (!r.args.isEmpty()) {
            a.err(kBadArgs, r.args.first());
            return;
        }
        a.ok({{QStringLiteral("msc"), msc ? QStringLiteral("1") : QStringLiteral("0")}});
    });
    addRequest("live", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args == QStringList{QStringLiteral("on")}) {
            if (memoryScreen) {
                a.err(QStringLiteral("busy"), QStringLiteral("ui"));
                return;
            }
            a.ok(params());
            if (!live) {
                live = true;
                startStream();
            }
        } else if (r.args == QStringList{QStringLiteral("off")}) {
            a.ok();
            live = false;
            stopStream();
        } else {
            a.err(kBadArgs, r.args.value(0));
        }
    });
}

// The velocity catalogue and the velocity in use.
void VirtualGauge::Private::installVelocityRequests()
{
    addRequest("speed_list", [this](const SimRequest &, SimAnswer &a) {
        const QString lang = settings.value(QStringLiteral("lang"));
        for (const SpeedEntry &e : std::as_const(speeds)) {
            a.row({{QStringLiteral("id"), QString::number(e.id)},
                   {QStringLiteral("cat"), e.cat},
                   {QStringLiteral("name"), e.name(lang)},
                   {QStringLiteral("v"), QString::number(e.v)},
                   {QStringLiteral("current"), speedId == e.id ? QStringLiteral("1") : QStringLiteral("0")}});
        }
        a.ok();
    });
    addRequest("speed_get", [this](const SimRequest &, SimAnswer &a) { a.ok(speedFields()); });
    addRequest("speed_set", [this](const SimRequest &r, SimAnswer &a) {
        const auto v = wholeNumber(r.args.value(0), 99999);
        if (r.args.size() != 1 || !v || *v < kMinVelocity || *v > kMaxVelocity) {
            a.err(kBadArgs, QStringLiteral("v"));
            return;
        }
        speedV = int(*v);
        speedId.reset();
        a.ok(speedFields());
        sendCfg();
    });
    addRequest("speed_select", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args.size() != 1) {
            a.err(kBadArgs, QStringLiteral("id"));
            return;
        }
        const SpeedEntry *e = findSpeed(r.args.first());
        if (!e) {
            a.err(kNotFound, r.args.first());
            return;
        }
        speedV = e->v;
        speedId = e->id;
        a.ok(speedFields());
        sendCfg();
    });
    addRequest("speed_custom_set", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args.size() != 2) {
            a.err(kBadArgs, QStringLiteral("args"));
            return;
        }
        SpeedEntry *e = findSpeed(r.args.first());
        if (!e) {
            a.err(kNotFound, r.args.first());
            return;
        }
        if (e->cat != u"custom") {
            a.err(QStringLiteral("denied"), QStringLiteral("readonly"));
            return;
        }
        const auto v = wholeNumber(r.args.at(1), 99999);
        if (!v || *v < kMinVelocity || *v > kMaxVelocity) {
            a.err(kBadArgs, QStringLiteral("v"));
            return;
        }
        if (refuseWhileDriveOn(a))
            return;
        e->v = int(*v);
        // The velocity in use is a copy: it stays, but is no longer that entry's value.
        if (speedId == e->id)
            speedId.reset();
        a.ok();
    });
}

// Probe templates and the probe list.
void VirtualGauge::Private::installProbeRequests()
{
    addRequest("probe_templates", [](const SimRequest &, SimAnswer &a) {
        for (const ProbeTemplate &t : probeTemplates()) {
            a.row({{QStringLiteral("type"), QString::number(t.type)},
                   {QStringLiteral("name"), t.name},
                   {QStringLiteral("ee"), t.ee ? QStringLiteral("1") : QStringLiteral("0")}});
        }
        a.ok();
    });
    addRequest("probe_list", [this](const SimRequest &, SimAnswer &a) {
        for (qsizetype i = 0; i < probes.size(); ++i) {
            const ProbeEntry &p = probes[i];
            a.row({{QStringLiteral("idx"), QString::number(i)},
                   {QStringLiteral("type"), QString::number(p.type)},
                   {QStringLiteral("name"), probeTemplate(p.type).name},
                   {QStringLiteral("sn"), QString::number(p.sn)},
                   {QStringLiteral("offset"), QString::number(p.offset)},
                   {QStringLiteral("dead"), QString::number(p.dead)},
                   {QStringLiteral("level"), QString::number(p.level)},
                   {QStringLiteral("current"), i == currentProbe ? QStringLiteral("1") : QStringLiteral("0")}});
        }
        a.ok();
    });
    addRequest("probe_select", [this](const SimRequest &r, SimAnswer &a) {
        const std::optional<int> idx = probeIndex(r);
        if (!idx) {
            a.err(kNotFound, r.args.value(0));
            return;
        }
        currentProbe = *idx;
        a.ok({{QStringLiteral("idx"), QString::number(*idx)},
              {QStringLiteral("type"), QString::number(probes[*idx].type)},
              {QStringLiteral("sn"), QString::number(probes[*idx].sn)}});
        sendCfg();
    });
    addRequest("probe_add", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args.size() != 2) {
            a.err(kBadArgs, QStringLiteral("args"));
            return;
        }
        const auto type = wholeNumber(r.args.at(0), 99999);
        if (!type || !hasProbeTemplate(int(*type))) {
            a.err(kNotFound, r.args.at(0));
            return;
        }
        const auto sn = wholeNumber(r.args.at(1), 99999);
        if (!sn) {
            a.err(kBadArgs, QStringLiteral("sn"));
            return;
        }
        if (refuseWhileDriveOn(a))
            return;
        if (probes.size() >= kMaxProbes) {
            a.err(QStringLiteral("denied"), QStringLiteral("full"));
            return;
        }
        const ProbeTemplate &t = probeTemplate(int(*type));
        probes.append(ProbeEntry{t.type, int(*sn), 0, t.dead, 40});
        const bool first = currentProbe < 0;
        if (first)
            currentProbe = int(probes.size() - 1);
        a.ok({{QStringLiteral("idx"), QString::number(probes.size() - 1)}});
        if (first)
            sendCfg();
    });
    addRequest("probe_delete", [this](const SimRequest &r, SimAnswer &a) {
        const std::optional<int> idx = probeIndex(r);
        if (!idx) {
            a.err(kNotFound, r.args.value(0));
            return;
        }
        if (refuseWhileDriveOn(a))
            return;
        const SimFields before = params();
        probes.removeAt(*idx);
        if (currentProbe == *idx)
            currentProbe = probes.isEmpty() ? -1 : 0;
        else if (currentProbe > *idx)
            --currentProbe;
        a.ok({{QStringLiteral("current"), currentProbe >= 0 ? QString::number(currentProbe) : QString()}});
        if (params() != before)
            sendCfg();
    });
}

// The twenty settings, their reset, and erasing the memory.
void VirtualGauge::Private::installSettingsRequests()
{
    addRequest("cfg_get", [this](const SimRequest &r, SimAnswer &a) {
        SimFields fields;
        for (const QString &key : r.args) {
            if (!settings.contains(key)) {
                a.err(kBadArgs, key);
                return;
            }
        }
        for (const SettingRule &rule : settingRules()) {
            if (r.args.isEmpty() || r.args.contains(rule.key))
                fields.append({rule.key, settings.value(rule.key)});
        }
        a.ok(fields);
    });
    addRequest("cfg_set", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args.isEmpty() || r.fields.size() != r.args.size()) {
            a.err(kBadArgs, r.args.isEmpty() ? QStringLiteral("args") : r.args.first());
            return;
        }
        QMap<QString, QString> next = settings;
        for (const QString &arg : r.args) {
            const QString key = arg.section(u'=', 0, 0);
            const QString value = arg.section(u'=', 1);
            if (!isValidSetting(key, value)) {
                a.err(kBadArgs, key);
                return;
            }
            next.insert(key, value);
        }
        if (next.value(QStringLiteral("tolmin")).toInt() > next.value(QStringLiteral("tolmax")).toInt()) {
            a.err(kBadArgs, QStringLiteral("tolmin"));
            return;
        }
        if (refuseWhileDriveOn(a))
            return;
        settings = next;
        a.ok();
        sendCfg();
    });
    addRequest("reset_settings", [this](const SimRequest &, SimAnswer &a) {
        if (refuseWhileDriveOn(a))
            return;
        settings = defaultSettings(options.lang);
        a.ok();
        sendCfg();
    });
    // As for the storage's own requests: an open memory screen first, then the drive.
    addRequest("mem_erase", [this](const SimRequest &, SimAnswer &a) {
        if (memoryScreen) {
            a.err(QStringLiteral("busy"), QStringLiteral("ui"));
            return;
        }
        if (refuseWhileDriveOn(a))
            return;
        storage->eraseAll();
        current->delayMs = kMemEraseMs;
        a.ok();
    });
}

// The firmware update over protocol v2.
void VirtualGauge::Private::installFirmwareRequests()
{
    addRequest("fwud_erase", [this](const SimRequest &, SimAnswer &a) {
        abortUpdate();
        updReady.reset();
        updErased = true;
        current->delayMs = kUpdateEraseMs;
        a.ok();
    });
    addRequest("fwud_prog", [this](const SimRequest &r, SimAnswer &a) {
        if (!updErased) {
            a.err(kBadArgs, QStringLiteral("state"));
            return;
        }
        const auto size = wholeNumber(r.fields.value(QStringLiteral("size")), 1ll << 40);
        if (!size || *size == 0) {
            a.err(kBadArgs, QStringLiteral("size"));
            return;
        }
        if (*size > kUpdateZone) {
            a.err(QStringLiteral("too_long"), QStringLiteral("zone"));
            return;
        }
        updErased = false;
        updProgramming = true;
        updExpected = *size;
        updData.clear();
        a.ok();
    });
    addRequest("fwud_data", [this](const SimRequest &r, SimAnswer &a) {
        if (!updProgramming) {
            a.err(kBadArgs, QStringLiteral("state"));
            return;
        }
        if (r.args.size() != 2 || !isCrcText(r.args.at(1)) || !wholeNumber(r.args.at(0), kUpdateZone)) {
            a.err(kBadArgs, QStringLiteral("args"));
            return;
        }
        if (r.payload.size() > options.maxChunk) {
            a.err(QStringLiteral("too_long"), QStringLiteral("chunk"));
            return;
        }
        if (crcText(Crc32::of(r.payload)) != r.args.at(1)) {
            a.err(QStringLiteral("crc"));
            return;
        }
        if (!isHexText(r.payload)) {
            a.err(kBadArgs, QStringLiteral("hex"));
            return;
        }
        if (updData.size() + r.payload.size() > updExpected) {
            a.err(QStringLiteral("too_long"), QStringLiteral("zone"));
            return;
        }
        if (options.dropDuringTransfer && !dropTransferFired && 2 * (updData.size() + r.payload.size()) >= updExpected) {
            dropTransferFired = true;
            current->cut = true;
            return;
        }
        updData += r.payload;
        a.ok();
    });
    addRequest("fwud_end", [this](const SimRequest &r, SimAnswer &a) {
        if (!updProgramming) {
            a.err(kBadArgs, QStringLiteral("state"));
            return;
        }
        const auto n = wholeNumber(r.args.value(0), kUpdateZone);
        if (r.args.size() != 2 || !n || !isCrcText(r.args.at(1))) {
            a.err(kBadArgs, QStringLiteral("args"));
            return;
        }
        current->delayMs = kUpdateVerifyMs;
        if (*n != updData.size() || *n != updExpected || crcText(Crc32::of(updData)) != r.args.at(1)) {
            abortUpdate();
            a.err(QStringLiteral("crc"));
            return;
        }
        updReady = updData;
        abortUpdate();
        a.ok();
    });
    addRequest("fwud_abort", [this](const SimRequest &, SimAnswer &a) {
        abortUpdate();
        a.ok();
    });
}

// ---------------------------------------------------------------- live readings

void VirtualGauge::Private::startStream()
{
    const qint64 interval = std::max<qint64>(1, qRound64(1000.0 / options.liveRate));
    contact = true;
    phaseEnd = clock.now() + std::uniform_int_distribution<qint64>(3000, 9000)(rng);
    lastSent.reset();
    ncSent = false;
    streamStart = clock.now();
    streamTicks = 0;
    liveTimer.startRepeating(interval, [this] { streamDue(); });
    lastReading.reset();
    if (options.saveEverySeconds)
        saveTimer.startRepeating(qRound64(*options.saveEverySeconds * 1000), [this] { saveShownReading(); });
}

// Sends every reading that is due by now, so a late timer never lowers the rate.
void VirtualGauge::Private::streamDue()
{
    const auto due = qint64(double(clock.now() - streamStart) * options.liveRate / 1000.0);
    while (streamTicks < due && liveTimer.isActive()) {
        ++streamTicks;
        streamTick();
    }
}

void VirtualGauge::Private::stopStream()
{
    liveTimer.stop();
    saveTimer.stop();
}

// Saves the reading on the screen into the active points file, as the save key does.
void VirtualGauge::Private::saveShownReading()
{
    if (!lastReading)
        return;
    storage->saveReading(*lastReading, speedV, liveEee() ? 1 : 0, liveProbeType());
}

// The probe sits on a spot of the plate for some seconds, then is lifted and put
// on the next spot; the reading follows the velocity set against the plate's own.
std::optional<int> VirtualGauge::Private::sample()
{
    const qint64 now = clock.now();
    if (now >= phaseEnd) {
        contact = !contact;
        if (contact) {
            spotMm = 10.0 + std::uniform_real_distribution<double>(-0.4, 0.4)(rng);
            phaseEnd = now + std::uniform_int_distribution<qint64>(3000, 9000)(rng);
        } else {
            phaseEnd = now + std::uniform_int_distribution<qint64>(400, 1500)(rng);
        }
    }
    if (!contact)
        return std::nullopt;
    const double noise = std::normal_distribution<double>(0, 0.8)(rng);
    return std::max(0, int(std::lround(spotMm * speedV / kTrueVelocity * 100 + noise)));
}

void VirtualGauge::Private::streamTick()
{
    const std::optional<int> reading = sample();
    lastReading = reading;
    if (mode == Mode::ProtocolV2) {
        if (!reading) {
            if (!ncSent)
                write(simEventLine(QStringLiteral("nc"), {}, lineEnd()));
            ncSent = true;
            return;
        }
        ncSent = false;
        ++seq;
        // A slow link's buffer overflows: the reading is lost, its number stays counted.
        if (options.bytesPerSecond && backlog() > kLiveBacklog)
            return;
        SimFields fields = {{QStringLiteral("t"), QString::number(*reading)}};
        fields += params();
        fields.append({QStringLiteral("seq"), QString::number(seq)});
        write(simEventLine(QStringLiteral("m"), fields, lineEnd()));
        return;
    }
    // The command line sends a line only when the reading changes.
    if (!reading) {
        if (!ncSent)
            write("nc" + kCliEnd);
        ncSent = true;
        lastSent.reset();
        return;
    }
    ncSent = false;
    if (lastSent == *reading)
        return;
    lastSent = *reading;
    if (options.bytesPerSecond && backlog() > kLiveBacklog)
        return;
    write("c " + QByteArray::number(*reading) + kCliEnd);
}

// ---------------------------------------------------------------- restarts and links

void VirtualGauge::Private::resetSession()
{
    ++session;
    input.clear();
    out.clear();
    paceTimer.stop();
    current.reset();
    pendingData.reset();
    fwStream = false;
    listening = false;
    live = false;
    stopStream();
    abortUpdate();
    if (mode == Mode::ProtocolV2)
        mode = Mode::CommandLine;
    echo = mode != Mode::Bootloader;
}

// The cable comes out: the host notices a moment later, never in the middle of
// the call that delivered its bytes.
void VirtualGauge::Private::dropLink()
{
    resetSession();
    unplugged = true;
    later(0, [this] {
        unplugged = false;
        if (onDrop) {
            const auto notify = onDrop;
            notify();
        }
    });
}

void VirtualGauge::Private::restart()
{
    resetSession();
    mode = Mode::Restarting;
    seq = 0;
    later(kDropAfterRestartMs, [this] {
        if (onDrop) {
            const auto notify = onDrop;
            notify();
        }
    });
    later(updReady ? kFlashMs : kBootMs, [this] { boot(); });
}

void VirtualGauge::Private::boot()
{
    mode = appValid ? Mode::CommandLine : Mode::Bootloader;
    if (updReady) {
        const QByteArray image = QByteArray::fromHex(*updReady);
        std::optional<QString> version;
        if (updReady->size() % 2 == 0) {
            if (image.startsWith("VGFW ")) {
                const QStringList header = QString::fromLatin1(image.left(image.indexOf('\n'))).split(u' ');
                if (header.size() == 3 && header[1] == options.model && isVersion(header[2]))
                    version = header[2];
            } else {
                // An image without the header: taken as the next patch release.
                QStringList parts = (appVersion.isEmpty() ? QStringLiteral("2.0.0") : appVersion).split(u'.');
                parts.last() = QString::number(parts.last().toInt() + 1);
                version = parts.join(u'.');
            }
        }
        updReady.reset();
        if (version) {
            appValid = true;
            appVersion = *version;
            appSpeaksV2 = majorOf(*version) >= 2;
            mode = Mode::CommandLine;
        } else {
            mode = Mode::Bootloader;
        }
    }
    echo = mode != Mode::Bootloader;
    ++session;
}

void VirtualGauge::Private::abortUpdate()
{
    updProgramming = false;
    updExpected = 0;
    updData.clear();
    fwStream = false;
}

// ---------------------------------------------------------------- public

VirtualGauge::VirtualGauge(Clock &clock, SimOptions options)
    : d(std::make_unique<Private>(clock, std::move(options)))
{
}

VirtualGauge::~VirtualGauge() = default;

void VirtualGauge::setSend(Send send)
{
    d->send = std::move(send);
}

void VirtualGauge::setOnDrop(std::function<void()> onDrop)
{
    d->onDrop = std::move(onDrop);
}

void VirtualGauge::receive(QByteArrayView bytes)
{
    if (d->mode == Mode::Restarting || d->unplugged)
        return;
    d->input.append(bytes);
    d->processInput();
}

const SimOptions &VirtualGauge::options() const
{
    return d->options;
}

QString VirtualGauge::storageRoot() const
{
    return d->root;
}

void VirtualGauge::hostOpened()
{
    if (d->mode == Mode::CommandLine)
        d->write(kCliEnd + d->banner() + kCliEnd + "Type help for the list of commands." + kCliEnd);
    else if (d->mode == Mode::Bootloader)
        d->write(d->banner() + kCliEnd);
}

void VirtualGauge::pullCable()
{
    if (d->mode != Mode::Restarting && !d->unplugged)
        d->dropLink();
}

void VirtualGauge::setMemoryScreenOpen(bool open)
{
    d->memoryScreen = open;
}

void VirtualGauge::setAccessory(const QString &conn, const QString &name)
{
    d->accessory = conn;
    d->accessoryName = name;
    d->sendEvent(QStringLiteral("periph"), d->periphFields());
}

void VirtualGauge::setCharger(const QString &state, const QString &limit)
{
    if (!d->chargerState.isEmpty() && state != d->chargerState && state == u"config_lost")
        ++d->chargerLost;
    d->chargerState = state;
    d->chargerLimit = limit;
    d->sendEvent(QStringLiteral("periph"), d->periphFields());
}

VirtualGauge::Mode VirtualGauge::mode() const
{
    return d->mode;
}

QString VirtualGauge::firmwareVersion() const
{
    return d->appValid ? d->appVersion : QString();
}

QByteArray VirtualGauge::firmwareImage(const QString &model, const QString &version, int bodyBytes)
{
    QByteArray bytes = "VGFW " + model.toLatin1() + ' ' + version.toLatin1() + '\n';
    std::mt19937 rng(qHash(model + version));
    for (int i = 0; i < bodyBytes; ++i)
        bytes += char(rng() & 0xff);
    const QByteArray hex = bytes.toHex().toUpper();
    QByteArray text;
    for (qsizetype i = 0; i < hex.size(); i += 64)
        text += hex.mid(i, 64) + "\r\n";
    return text;
}
