// SPDX-License-Identifier: MIT
#include "virtualgauge.h"

#include "crc32.h"
#include "localization.h"
#include "virtualclock.h"
#include "wirewords.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

using Mode = VirtualGauge::Mode;
using Firmware = SimOptions::Firmware;

// Whole-line patterns that a program reading the gauge relies on.
const QRegularExpression kAppBanner(QStringLiteral("^Qor VgCli v\\.?\\s*(\\S+)$"));
// Like kAppBanner, the optional dot and whitespace after "v" let both "v2.4" and "v 2.4" match;
// the version text lands in capture group 1.
const QRegularExpression kBootBanner(QStringLiteral("^bootloader v\\.?\\s*(\\S+)$"));
// Lists every kind of line a command-line gauge may print beside an echo: bare command names, the
// two banners, the help header and its "- name" entries, and any line mentioning "Bootloader v"
// followed by a digit. probeAnswer checks each non-echo line of a command-line answer against it.
const QRegularExpression kCommandLineOutput(QStringLiteral(
    "^(help|version|fwud_erase|fwud_prog|reboot|get_serial_id|listen on|Qor VgCli v\\.?1\\..*|bootloader v.*|"
    "Available commands:|\\s*- [a-z_]+.*|.*\\bBootloader v\\.?\\d.*)$"));

// Returns the value of the first word of the form key=value among the words wireWords yields for
// the line, or an empty QString when no word has that key. Matching on "key=" keeps a short key
// such as "v" from matching a word like "val=3". Example: field("5 * idx=0 sn=12345", "sn") gives
// "12345".
QString field(const QString &line, const QString &key)
{
    // A word consisting of the key alone, without "=", is not treated as a match.
    for (const QString &word : wireWords(line)) {
        if (word.startsWith(key + u'='))
            return word.mid(key.size() + 1);
    }
    // An absent key and a present key with an empty value both come back as an empty string.
    return QString();
}

// Formats the Crc32 value as exactly eight lowercase hex digits, left-padded with zeros, so a
// value of 0x1a2b becomes "00001a2b". This is the form the gauge compares against in fwud_data,
// fwud_end and BIN headers.
QString crcOf(QByteArrayView bytes)
{
    // Base 16 with QString::arg gives lowercase digits; the width 8 with '0' fill keeps small
    // values at full length.
    return QStringLiteral("%1").arg(Crc32::of(bytes), 8, 16, QLatin1Char('0'));
}

// A gauge on a virtual clock whose output the test reads as it comes.
struct Rig
{
    // The gauge is built in the initializer list from clock, which must already exist; it does,
    // because clock is declared before gauge. Both callbacks capture this, so a Rig has to stay
    // where it was constructed.
    explicit Rig(SimOptions options = {})
        : gauge(std::make_unique<VirtualGauge>(clock, std::move(options)))
    {
        // Everything the gauge sends is appended to out unchanged; ask and lines take their
        // results from there.
        gauge->setSend([this](const QByteArray &bytes) { out += bytes; });
        // drops counts each time the gauge reports that the link went away; tests compare it
        // before and after advancing the clock.
        gauge->setOnDrop([this] { ++drops; });
    }

    // Passes bytes as they are, with no line end added, so tests can send raw payloads, partial
    // lines or several lines at once.
    void write(const QByteArray &bytes) { gauge->receive(bytes); }
    // Sends a line and answers the lines that came within `ms` of virtual time.
    QStringList ask(const QByteArray &line, qint64 ms = 0)
    {
        // Output left over from earlier steps would otherwise appear at the head of the result.
        out.clear();
        write(line + '\n');
        clock.advance(ms);
        return lines();
    }
    // The lines received since the last call, without their ends; empty lines dropped.
    QStringList lines()
    {
        QStringList result;
        // The piece after the final LF is always empty and is dropped by the isEmpty check below,
        // together with any blank lines.
        for (QByteArray line : std::exchange(out, QByteArray()).split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (!line.isEmpty())
                result.append(QString::fromUtf8(line));
        }
        // An empty list means the gauge sent nothing, or only line ends, since the previous call.
        return result;
    }
    // Switches to protocol v2 with the probe line. constLast is used because in command-line mode
    // the echo "proto 2" comes first; a failing QCOMPARE here returns from this helper only, while
    // the test still records the failure.
    void toV2()
    {
        QCOMPARE(ask("proto 2").constLast(), QStringLiteral("0 OK proto=2"));
    }
    // The final line of a v2 answer.
    QString final(const QStringList &lines, int id)
    {
        const QString prefix = QString::number(id) + u' ';
        for (const QString &line : lines) {
            if (line.startsWith(prefix) && !line.startsWith(prefix + u'*'))
                return line;
        }
        return QString();
    }

    // Declared before gauge, so it is constructed first and destroyed last.
    VirtualClock clock;
    // Held by pointer so the gauge can be built in the initializer list from clock and the
    // options.
    std::unique_ptr<VirtualGauge> gauge;
    // Accumulates raw output, including CR bytes and binary payloads; tests that inspect bytes
    // read it directly.
    QByteArray out;
    // Only grows; each reported link loss adds one.
    int drops = 0;
};

// Builds options that differ from the defaults only in firmware kind and bootloader version. The
// rows that leave bootVersion empty expect the bootloader to report 2.4.
SimOptions withFirmware(Firmware firmware, const QString &bootVersion = QString())
{
    SimOptions options;
    options.firmware = firmware;
    options.bootVersion = bootVersion;
    return options;
}

} // namespace

// Each private slot runs as one test function; a slot ending in _data supplies the rows for the
// slot of the same name without the suffix.
class TestVirtualGauge : public QObject
{
    Q_OBJECT

private:
    // Sends an image over protocol v2 in `maxchunk` pieces; answers the final line of fwud_end.
    QString uploadV2(Rig &rig, const QByteArray &file)
    {
        QByteArray image = file;
        // Removing CR and LF makes the announced size, the chunk boundaries and both CRCs cover
        // only the image characters.
        image.replace("\r", "").replace("\n", "");
        // The if-initializer keeps the answer only long enough to return it when it is not "1 OK".
        if (const QString erased = rig.final(rig.ask("1 fwud_erase", 2000), 1); erased != u"1 OK")
            return erased;
        // The announced size is the stripped length, matching the total that fwud_end repeats
        // later.
        if (const QString prepared = rig.final(rig.ask("2 fwud_prog size=" + QByteArray::number(image.size())), 2); prepared != u"2 OK")
            return prepared;
        int id = 3;
        // The step of 256 matches maxchunk=256 reported by info; after the loop, id holds the next
        // unused number, which fwud_end takes.
        for (qsizetype offset = 0; offset < image.size(); offset += 256, ++id) {
            const QByteArray chunk = image.mid(offset, 256);
            // Cleared so that lines() below returns only this chunk's answer.
            rig.out.clear();
            // The header line states the byte count and CRC, then the raw chunk follows with no
            // line end; the gauge reads the payload by that count.
            rig.write(QByteArray::number(id) + " fwud_data " + QByteArray::number(chunk.size()) + ' ' + crcOf(chunk).toLatin1() + '\n' + chunk);
            // No clock advance happens here, so each chunk answer has to arrive while receive
            // runs.
            const QString answer = rig.final(rig.lines(), id);
            if (answer != QString::number(id) + QStringLiteral(" OK"))
                return answer;
        }
        // The whole image's CRC is checked against everything received; 1000 ms gives that check
        // time to answer.
        return rig.final(rig.ask(QByteArray::number(id) + " fwud_end " + QByteArray::number(image.size()) + ' ' + crcOf(image).toLatin1(), 1000), id);
    }

private slots:
    // English texts such as "Unknown command" and "Available commands:" are compared literally
    // below, so the locale is set before any test runs.
    void initTestCase() { setLocale(QStringLiteral("en")); }

    // Enums are stored as int columns and cast back in probeAnswer. first holds the lines the
    // answer must begin with; commandLineOutput says whether the remaining lines must look like
    // command-line output.
    void probeAnswer_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QString>("bootVersion");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<bool>("commandLineOutput");
        QTest::addColumn<int>("mode");
        // Firmware that knows protocol v2 echoes the probe, then answers with id 0 and changes
        // mode.
        QTest::newRow("v2 firmware echoes, then switches")
            << int(Firmware::V2) << QString() << QStringList{"proto 2", "0 OK proto=2"} << false << int(Mode::ProtocolV2);
        // Firmware without protocol v2 rejects the probe and follows with its help text.
        QTest::newRow("first generation echoes and prints its help")
            << int(Firmware::CommandLineOnly) << QString() << QStringList{"proto 2", "Unknown command: proto 2", "Available commands:"}
            << true << int(Mode::CommandLine);
        // The bootloader prints no echo; its banner comes first.
        QTest::newRow("bootloader answers with its banner, no echo")
            << int(Firmware::Bootloader) << QString() << QStringList{"VG-100 Bootloader v2.4", "Available commands:"} << true
            << int(Mode::Bootloader);
        // Only the banner is required here; nothing is asserted about help text after it.
        QTest::newRow("old bootloader too")
            << int(Firmware::Bootloader) << QStringLiteral("2.3") << QStringList{"VG-100 Bootloader v2.3"} << true << int(Mode::Bootloader);
    }

    // Sends a lone line feed and then the probe, and checks the leading answer lines, the kind of
    // every other line and the mode the gauge ends in.
    void probeAnswer()
    {
        QFETCH(int, firmware);
        QFETCH(QString, bootVersion);
        QFETCH(QStringList, first);
        QFETCH(bool, commandLineOutput);
        QFETCH(int, mode);
        Rig rig(withFirmware(Firmware(firmware), bootVersion));
        // The probe begins with a line feed to end whatever the gauge holds.
        rig.write("\n");
        // ask clears out before writing, so whatever the gauge sent for the lone line feed is
        // discarded.
        const QStringList lines = rig.ask("proto 2");
        // mid compares only the first first.size() lines; any further lines are checked by the
        // loop below, if at all.
        QCOMPARE(lines.mid(0, first.size()), first);
        if (commandLineOutput) {
            // A program must see a command line here: what it printed besides the echo is command-line output.
            for (const QString &line : lines) {
                // Echo and rejection lines are skipped; every other line has to match
                // kCommandLineOutput.
                if (line != u"proto 2" && !line.startsWith(u"Unknown command"))
                    QVERIFY2(kCommandLineOutput.match(line).hasMatch(), qPrintable(line));
            }
        }
        QCOMPARE(int(rig.gauge->mode()), mode);
    }

    // With busyProbes = 2 the first two probes are echoed and answered "0 ERR busy" while the
    // gauge stays on the command line; the third succeeds and switches to protocol v2.
    void busyProbes()
    {
        SimOptions options;
        options.busyProbes = 2;
        Rig rig(options);
        QCOMPARE(rig.ask("proto 2"), (QStringList{"proto 2", "0 ERR busy"}));
        QCOMPARE(rig.ask("proto 2"), (QStringList{"proto 2", "0 ERR busy"}));
        QCOMPARE(int(rig.gauge->mode()), int(Mode::CommandLine));
        QCOMPARE(rig.ask("proto 2"), (QStringList{"proto 2", "0 OK proto=2"}));
        QCOMPARE(int(rig.gauge->mode()), int(Mode::ProtocolV2));
    }

    // The bootloader 2.3 rows have unanchored patterns: the first line only has to contain its
    // version text rather than give a value.
    void identification_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<QString>("bootVersion");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("pattern");
        // Short names for the three firmware kinds keep each row on one line.
        const int v2 = int(Firmware::V2), v1 = int(Firmware::CommandLineOnly), boot = int(Firmware::Bootloader);
        // Reuses the banner pattern, so the version output is checked the same way a reading
        // program would.
        QTest::newRow("v2 version") << v2 << QString() << "version" << kAppBanner.pattern();
        QTest::newRow("v2 model") << v2 << QString() << "get_device" << "^VG-100$";
        QTest::newRow("v2 serial") << v2 << QString() << "get_serial_id" << "^01234$";
        QTest::newRow("v2 firmware") << v2 << QString() << "fw_version" << "^2\\.5\\.0$";
        QTest::newRow("v1 version is 1.x") << v1 << QString() << "version" << "^Qor VgCli v1\\.\\d+$";
        QTest::newRow("v1 firmware") << v1 << QString() << "fw_version" << "^\\d+(\\.\\d+)+$";
        QTest::newRow("v1 board") << v1 << QString() << "hw_version" << "^1\\.2$";
        QTest::newRow("bootloader version") << boot << QString() << "version" << "^bootloader v2\\.4$";
        QTest::newRow("bootloader 2.4 model") << boot << QString() << "get_device" << "^VG-100$";
        QTest::newRow("bootloader 2.4 board") << boot << QString() << "hw_version" << "^1\\.2$";
        QTest::newRow("bootloader 2.3 knows no model") << boot << QStringLiteral("2.3") << "get_device" << "Bootloader v2\\.3";
        QTest::newRow("bootloader 2.3 knows no board") << boot << QStringLiteral("2.3") << "hw_version" << "Bootloader v2\\.3";
    }

    // Turns echo off first so the first line of the answer is the value itself, then checks it
    // against the row's pattern.
    void identification()
    {
        QFETCH(int, firmware);
        QFETCH(QString, bootVersion);
        QFETCH(QString, command);
        QFETCH(QString, pattern);
        SimOptions options = withFirmware(Firmware(firmware), bootVersion);
        Rig rig(options);
        // The answer to "echo off" is discarded, because the next ask clears out.
        rig.ask("echo off");
        const QStringList lines = rig.ask(command.toLatin1());
        QVERIFY(!lines.isEmpty());
        // Catches a gauge that ignored "echo off" and still repeats the command.
        QVERIFY2(lines.first() != command, "echo still on");
        QVERIFY2(QRegularExpression(pattern).match(lines.first()).hasMatch(), qPrintable(lines.join(u'|')));
    }

    // "echo off" is itself echoed, as echo is still on when it arrives, while "echo on" is not
    // echoed, as echo is still off.
    void echoSwitch()
    {
        Rig rig;
        QCOMPARE(rig.ask("get_device"), (QStringList{"get_device", "VG-100"}));
        QCOMPARE(rig.ask("echo off"), (QStringList{"echo off", "echo disabled"}));
        QCOMPARE(rig.ask("get_device"), (QStringList{"VG-100"}));
        QCOMPARE(rig.ask("echo on"), (QStringList{"echo enabled"}));
        QCOMPARE(rig.ask("get_serial_id"), (QStringList{"get_serial_id", "01234"}));
        // CR LF and a lone CR end a command as well as LF.
        rig.out.clear();
        // Two commands in one write; each ends with its own line end, CR LF for the first and a
        // lone CR for the second.
        rig.write("fw_version\r\nget_device\r");
        QCOMPARE(rig.lines(), (QStringList{"fw_version", "2.5.0", "get_device", "VG-100"}));
    }

    // hostOpened makes the gauge print its banner without any request. value(0) and value(1) yield
    // an empty string on a short list, so a missing line fails the comparison instead of indexing
    // out of range.
    void helpText()
    {
        Rig rig;
        rig.gauge->hostOpened();
        QCOMPARE(rig.lines().value(0), QStringLiteral("Qor VgCli v2.1"));
        const QStringList lines = rig.ask("help");
        QCOMPARE(lines.value(1), QStringLiteral("Available commands:"));
        // More than 8 lines means at least 7 command entries after the echo and the header.
        QVERIFY(lines.size() > 8);
        for (const QString &line : lines.mid(2))
            QVERIFY2(QRegularExpression(QStringLiteral("^\\s+- [a-z_]+")).match(line).hasMatch(), qPrintable(line));
    }

    // Sets 31.12.99 and 23:59:58 over the command line; after 3000 ms the v2 clock reads
    // 2100-01-01T00:00:01, so the two-digit year is taken as 2099 and the time carries past the
    // year end. The refused 31.02.25 must leave the date alone for that result to hold.
    void clockOverCommandLine()
    {
        Rig rig;
        rig.ask("echo off");
        QCOMPARE(rig.ask("set_date 31.12.99"), QStringList{"success"});
        QCOMPARE(rig.ask("set_time 23:59:58"), QStringList{"success"});
        QCOMPARE(rig.ask("set_date 31.02.25"), QStringList{"error: bad date"});
        rig.clock.advance(3000);
        rig.toV2();
        QCOMPARE(rig.final(rig.ask("1 datetime"), 1), QStringLiteral("1 OK time=2100-01-01T00:00:01"));
        // Setting over v2 answers with the time just set.
        QCOMPARE(rig.final(rig.ask("2 datetime 2025-03-05T09:07:03"), 2), QStringLiteral("2 OK time=2025-03-05T09:07:03"));
        rig.clock.advance(65000);
        // 65000 ms after 09:07:03 is 65 s later, which gives 09:08:08.
        QCOMPARE(rig.final(rig.ask("3 datetime"), 3), QStringLiteral("3 OK time=2025-03-05T09:08:08"));
    }

    // Listens for 30 s of virtual time: every line is either "nc" for a lift-off or "c N" with N
    // between 800 and 1200, a value is sent only when it changes, and a lift-off is never repeated
    // twice in a row.
    void listenOverCommandLine()
    {
        Rig rig;
        rig.ask("echo off");
        QCOMPARE(rig.ask("listen on"), QStringList{"start"});
        rig.clock.advance(30000);
        const QStringList readings = rig.lines();
        static const QRegularExpression reading(QStringLiteral("^c (\\d+)$"));
        int values = 0;
        int liftOffs = 0;
        // Each line is compared with the one before it; a value that follows "nc" may equal the
        // value before the lift-off, as the previous line is then "nc".
        for (qsizetype i = 0; i < readings.size(); ++i) {
            const QString &line = readings[i];
            if (line == u"nc") {
                ++liftOffs;
                QVERIFY2(i == 0 || readings[i - 1] != u"nc", "a lift-off is reported once");
                continue;
            }
            const auto m = reading.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            QVERIFY2(m.captured(1).toInt() > 800 && m.captured(1).toInt() < 1200, qPrintable(line));
            QVERIFY2(i == 0 || readings[i - 1] != line, "only changed readings are sent");
            ++values;
        }
        // More than 20 changed values in 30 s and at least one lift-off.
        QVERIFY(values > 20);
        QVERIFY(liftOffs >= 1);
        // Commands keep working while listening; x stops the stream.
        QVERIFY(rig.ask("get_device").contains(QStringLiteral("VG-100")));
        QCOMPARE(rig.ask("x").constLast(), QStringLiteral("listen off"));
        rig.clock.advance(5000);
        // After "x" nothing more comes in 5 s.
        QVERIFY(rig.lines().isEmpty());
    }

    // Checks that a repeated probe keeps v2, that "proto 1" goes back to the echoing command line,
    // and that in v2 lines without a valid id get no answer.
    void protocolSwitch()
    {
        Rig rig;
        rig.toV2();
        // One line only: v2 has no echo and info has no rows.
        QCOMPARE(rig.ask("7 info").size(), 1);
        // A program reconnecting probes again: still protocol v2.
        QCOMPARE(rig.ask("\nproto 2"), QStringList{"0 OK proto=2"});
        QCOMPARE(rig.ask("8 proto 1"), QStringList{"8 OK proto=1"});
        QCOMPARE(int(rig.gauge->mode()), int(Mode::CommandLine));
        QCOMPARE(rig.ask("get_device"), (QStringList{"get_device", "VG-100"}));
        // Not a request line: ignored.
        rig.toV2();
        // A line that does not start with a number is ignored.
        QVERIFY(rig.ask("hello there").isEmpty());
        // Id 0 is not taken as a request; 0 appears only in answers to the probe.
        QVERIFY(rig.ask("0 info").isEmpty());
    }

    // Each row runs the before lines first, then request with id 42. answer is a regular
    // expression for the final line without its "42 " prefix, and rows is how many "42 * " lines
    // must come before it.
    void requests_data()
    {
        QTest::addColumn<QByteArrayList>("before");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("rows");
        const QByteArrayList none;
        // Dots in version values are escaped because answer is used as a pattern.
        QTest::newRow("info") << none << QByteArray("info")
                              << "OK device=VG-100 sn=01234 fw=2\\.5\\.0 hw=1\\.2 boot=2\\.4 cli=\\d+\\.\\d+ proto=2 "
                                 "caps=prj,metr,scan,speed,probe,cfg,periph maxchunk=256 fs_total=\\d+ fs_free=\\d+ msc=0 "
                                 "bat=\\d+ bat_mv=\\d+ lang=uk"
                              << 0;
        QTest::newRow("periph") << none << QByteArray("periph") << "OK conn=none chg=charging chg_lim=none chg_lost=0" << 0;
        QTest::newRow("datetime") << none << QByteArray("datetime") << "OK time=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d" << 0;
        QTest::newRow("datetime bad") << none << QByteArray("datetime 2025-13-05T09:07:03") << "ERR bad_args time" << 0;
        QTest::newRow("msc read") << none << QByteArray("msc") << "OK msc=0" << 0;
        QTest::newRow("msc on") << none << QByteArray("msc on") << "OK msc=1" << 0;
        QTest::newRow("msc bad") << none << QByteArray("msc maybe") << "ERR bad_args maybe" << 0;
        QTest::newRow("live bad") << none << QByteArray("live") << "ERR bad_args" << 0;
        QTest::newRow("live off while off") << none << QByteArray("live off") << "OK" << 0;
        QTest::newRow("speed list") << none << QByteArray("speed_list") << "OK" << 24;
        // The default velocity is 5920 with list id 11.
        QTest::newRow("speed get") << none << QByteArray("speed_get") << "OK v=5920 id=11" << 0;
        // A velocity set by hand belongs to no list entry, so no id is given.
        QTest::newRow("speed set by hand has no id") << none << QByteArray("speed_set 1000") << "OK v=1000" << 0;
        // 1000 is accepted and 999 refused, so 1000 is the lowest velocity; 20000 is refused at
        // the other end and a fraction is refused as well.
        QTest::newRow("speed set too low") << none << QByteArray("speed_set 999") << "ERR bad_args v" << 0;
        QTest::newRow("speed set too high") << none << QByteArray("speed_set 20000") << "ERR bad_args v" << 0;
        QTest::newRow("speed set fraction") << none << QByteArray("speed_set 1500.5") << "ERR bad_args v" << 0;
        QTest::newRow("speed select") << none << QByteArray("speed_select 15") << "OK v=6320 id=15" << 0;
        QTest::newRow("speed select unknown") << none << QByteArray("speed_select 99") << "ERR not_found 99" << 0;
        QTest::newRow("custom edit") << none << QByteArray("speed_custom_set 2 6100") << "OK" << 0;
        // Entry 11 is a material entry and cannot be edited; entry 2 is editable.
        QTest::newRow("custom edit of a material") << none << QByteArray("speed_custom_set 11 6100") << "ERR denied readonly" << 0;
        // After selecting entry 1 and editing it, speed_get reports v=5900 with no id, so the
        // current velocity is no longer tied to the edited entry.
        QTest::newRow("custom edit of the current entry drops its id")
            << QByteArrayList{"speed_select 1", "speed_custom_set 1 6500"} << QByteArray("speed_get") << "OK v=5900" << 0;
        QTest::newRow("probe templates") << none << QByteArray("probe_templates") << "OK" << 10;
        // The gauge starts with two probes, idx 0 and 1, which is why probe_select 2 is not found
        // and probe_add gives idx=2.
        QTest::newRow("probe list") << none << QByteArray("probe_list") << "OK" << 2;
        QTest::newRow("probe select") << none << QByteArray("probe_select 1") << "OK idx=1 type=2 sn=23456" << 0;
        QTest::newRow("probe select unknown") << none << QByteArray("probe_select 2") << "ERR not_found 2" << 0;
        QTest::newRow("probe add") << none << QByteArray("probe_add 3 777") << "OK idx=2" << 0;
        QTest::newRow("probe add unknown template") << none << QByteArray("probe_add 99 1") << "ERR not_found 99" << 0;
        QTest::newRow("probe add bad serial") << none << QByteArray("probe_add 5 100000") << "ERR bad_args sn" << 0;
        QTest::newRow("probe delete current") << none << QByteArray("probe_delete 0") << "OK current=0" << 0;
        // Deleting idx 0 twice removes both starting probes, and current is then left empty.
        QTest::newRow("probe delete last") << QByteArrayList{"probe_delete 0"} << QByteArray("probe_delete 0") << "OK current=" << 0;
        QTest::newRow("cfg all") << none << QByteArray("cfg_get")
                                 << "OK lang=uk unit=mm disc=2 brightness=\\d sound=[01] theme=\\d shutdown=\\d+ eee=[01] stats=[01] "
                                    "searchmin=[01] diff=[01] diffbase=\\d+ tol=[01] tolmin=900 tolmax=1100 hidespeed=[01] "
                                    "ascanrange=\\d led=\\d+ light=\\d+ ble=1"
                                 << 0;
        QTest::newRow("cfg some") << none << QByteArray("cfg_get tolmax tolmin") << "OK tolmin=900 tolmax=1100" << 0;
        QTest::newRow("cfg unknown key") << none << QByteArray("cfg_get volume") << "ERR bad_args volume" << 0;
        // Both keys change in one request; tolmin=1150 is accepted because it is checked against
        // the new tolmax=1200, not the old 1100.
        QTest::newRow("cfg set") << QByteArrayList{"cfg_set tolmax=1200 tolmin=1150"} << QByteArray("cfg_get tolmin tolmax")
                                 << "OK tolmin=1150 tolmax=1200" << 0;
        QTest::newRow("cfg range") << none << QByteArray("cfg_set brightness=6") << "ERR bad_args brightness" << 0;
        QTest::newRow("cfg bool") << none << QByteArray("cfg_set sound=2") << "ERR bad_args sound" << 0;
        QTest::newRow("cfg enum") << none << QByteArray("cfg_set lang=de") << "ERR bad_args lang" << 0;
        QTest::newRow("cfg sign") << none << QByteArray("cfg_set diffbase=-1") << "ERR bad_args diffbase" << 0;
        // 65535 is accepted and 65536 refused, so diffbase covers 0 to 65535 with no negative
        // values.
        QTest::newRow("cfg mm top") << none << QByteArray("cfg_set diffbase=65535") << "OK" << 0;
        QTest::newRow("cfg mm over") << none << QByteArray("cfg_set diffbase=65536") << "ERR bad_args diffbase" << 0;
        // tolmin=1200 exceeds the current tolmax of 1100 and is refused.
        QTest::newRow("cfg order") << none << QByteArray("cfg_set tolmin=1200") << "ERR bad_args tolmin" << 0;
        // One bad value refuses the whole request: sound stays 1 although sound=0 came first.
        QTest::newRow("cfg refused whole") << QByteArrayList{"cfg_set sound=0 brightness=9"} << QByteArray("cfg_get sound")
                                           << "OK sound=1" << 0;
        QTest::newRow("reset settings") << QByteArrayList{"cfg_set brightness=5"} << QByteArray("reset_settings") << "OK" << 0;
        QTest::newRow("unknown request") << none << QByteArray("frobnicate 1") << "ERR unknown frobnicate" << 0;
        QTest::newRow("proto bad") << none << QByteArray("proto 3") << "ERR bad_args proto" << 0;
        QTest::newRow("prog before erase") << none << QByteArray("fwud_prog size=10") << "ERR bad_args state" << 0;
        // The state check comes first, before the size or the CRC is considered.
        QTest::newRow("data before prog") << none << QByteArray("fwud_end 0 00000000") << "ERR bad_args state" << 0;
        // 1048577 is one byte more than 1024 × 1024.
        QTest::newRow("image too big") << QByteArrayList{"fwud_erase"} << QByteArray("fwud_prog size=1048577") << "ERR too_long zone" << 0;
        QTest::newRow("image size missing") << QByteArrayList{"fwud_erase"} << QByteArray("fwud_prog") << "ERR bad_args size" << 0;
        QTest::newRow("abort") << none << QByteArray("fwud_abort") << "OK" << 0;
        // Refusals of a gauge whose storage is open on the PC or shows a memory screen.
        const QByteArrayList msc = {"msc on"};
        // With msc on, each request that changes stored data is refused with "denied msc";
        // selecting a list entry is still allowed.
        QTest::newRow("msc blocks settings") << msc << QByteArray("cfg_set brightness=2") << "ERR denied msc" << 0;
        QTest::newRow("msc blocks reset") << msc << QByteArray("reset_settings") << "ERR denied msc" << 0;
        QTest::newRow("msc blocks probes") << msc << QByteArray("probe_add 5 1") << "ERR denied msc" << 0;
        QTest::newRow("msc blocks custom") << msc << QByteArray("speed_custom_set 1 3000") << "ERR denied msc" << 0;
        QTest::newRow("msc blocks erase") << msc << QByteArray("mem_erase") << "ERR denied msc" << 0;
        QTest::newRow("msc allows selection") << msc << QByteArray("speed_select 12") << "OK v=5740 id=12" << 0;
        QTest::newRow("msc off again") << QByteArrayList{"msc on", "msc off"} << QByteArray("cfg_set brightness=2") << "OK" << 0;
    }

    // Before lines use ids from 101 up and each gets 5000 ms so timed work finishes; the answer
    // pattern is anchored at both ends with the "42 " prefix.
    void requests()
    {
        QFETCH(QByteArrayList, before);
        QFETCH(QByteArray, request);
        QFETCH(QString, answer);
        QFETCH(int, rows);
        Rig rig;
        rig.toV2();
        int id = 100;
        for (const QByteArray &line : before)
            rig.ask(QByteArray::number(++id) + ' ' + line, 5000);
        const QStringList lines = rig.ask("42 " + request, 5000);
        const QString final = rig.final(lines, 42);
        QVERIFY2(QRegularExpression(QStringLiteral("^42 ") + answer + u'$').match(final).hasMatch(), qPrintable(final));
        // Counts only the "42 * " rows; events and other ids are left out.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^42 \\* "))).size(), rows);
        // The final line has to be the last line with id 42, so no row comes after it.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^42 "))).constLast(), final);
    }

    // Checks speed_list rows for categories and velocities, that names follow the set language,
    // and the fields of template and probe rows.
    void rowsAndNames()
    {
        Rig rig;
        rig.toV2();
        const QStringList speeds = rig.ask("1 speed_list");
        QSet<QString> categories;
        // mid drops the last line, which is the final answer rather than a row.
        for (const QString &row : speeds.mid(0, speeds.size() - 1)) {
            categories.insert(field(row, QStringLiteral("cat")));
            // Every list velocity is at least 1000, the lowest value speed_set accepts.
            QVERIFY2(field(row, QStringLiteral("v")).toInt() >= 1000, qPrintable(row));
        }
        QCOMPARE(categories, (QSet<QString>{"custom", "ferum", "alumin", "cuprum", "titan", "other"}));
        // Exactly one row is marked as the current entry.
        QCOMPARE(speeds.filter(QStringLiteral("current=1")).size(), 1);
        // The default language is uk, so names come in Ukrainian until lang is changed.
        QVERIFY(speeds.filter(QStringLiteral("cat=ferum")).first().contains(QStringLiteral("name=\"Вуглецева сталь\"")));
        // Names follow the gauge's language.
        rig.ask("2 cfg_set lang=en");
        QVERIFY(rig.ask("3 speed_list").filter(QStringLiteral("cat=ferum")).first().contains(QStringLiteral("name=\"Carbon steel\"")));
        // The language change is also reported in info.
        QCOMPARE(field(rig.ask("4 info").first(), QStringLiteral("lang")), QStringLiteral("en"));

        const QStringList templates = rig.ask("5 probe_templates");
        QCOMPARE(field(templates.first(), QStringLiteral("name")), QStringLiteral("П111-2.5-K12"));
        // At least two templates carry ee=1.
        QVERIFY(templates.filter(QStringLiteral("ee=1")).size() >= 2);
        const QStringList probes = rig.ask("6 probe_list");
        // The first probe is idx 0 of type 5 with serial 12345 and is the current one; offset may
        // be negative.
        QVERIFY2(QRegularExpression(QStringLiteral("^6 \\* idx=0 type=5 name=\\S+ sn=12345 offset=-?\\d+ dead=\\d+ level=\\d+ current=1$"))
                     .match(probes.first())
                     .hasMatch(),
                 qPrintable(probes.first()));
    }

    // Two starting probes plus 18 added ones gives 20, idx 0 to 19; the next add is refused as
    // full, and probe_list returns 20 rows plus the final line, 21 in all. Reusing id 1 for each
    // request is accepted.
    void fullProbeList()
    {
        Rig rig;
        rig.toV2();
        for (int i = 0; i < 18; ++i)
            QCOMPARE(rig.final(rig.ask("1 probe_add 5 " + QByteArray::number(i)), 1), QStringLiteral("1 OK idx=%1").arg(i + 2));
        QCOMPARE(rig.final(rig.ask("2 probe_add 5 99"), 2), QStringLiteral("2 ERR denied full"));
        QCOMPARE(rig.ask("3 probe_list").size(), 21);
    }

    // event is the expected beginning of a "! " line after request; an empty event means no event
    // at all. p tracks the current probe's type and e is 1 only when the current probe can use EEE
    // and it is on, or when the probe type always has it.
    void eventsAfterChanges_data()
    {
        QTest::addColumn<QByteArrayList>("before");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("event");
        const QByteArrayList none;
        QTest::newRow("velocity by hand") << none << QByteArray("speed_set 6000") << "! cfg v=6000 p=5 e=0";
        QTest::newRow("velocity from the list") << none << QByteArray("speed_select 15") << "! cfg v=6320 p=5 e=0";
        // Probe idx 1 is of type 2, as the probe_select answer in requests_data shows.
        QTest::newRow("probe") << none << QByteArray("probe_select 1") << "! cfg v=5920 p=2 e=0";
        QTest::newRow("EEE on an EEE probe") << QByteArrayList{"probe_select 1"} << QByteArray("cfg_set eee=1") << "! cfg v=5920 p=2 e=1";
        // eee=1 on the type-5 probe still reports e=0.
        QTest::newRow("EEE on a probe without it") << none << QByteArray("cfg_set eee=1") << "! cfg v=5920 p=5 e=0";
        // probe_add 3 creates idx 2 from template 3; selecting it gives e=1 without any cfg_set
        // eee.
        QTest::newRow("EEE-only probe")
            << QByteArrayList{"probe_add 3 1"} << QByteArray("probe_select 2") << "! cfg v=5920 p=3 e=1";
        QTest::newRow("any setting") << none << QByteArray("cfg_set brightness=1") << "! cfg v=5920 p=5 e=0";
        // The reset brings e back to 0 while the selected type-2 probe stays.
        QTest::newRow("settings reset") << QByteArrayList{"probe_select 1", "cfg_set eee=1"} << QByteArray("reset_settings")
                                        << "! cfg v=5920 p=2 e=0";
        // Deleting the current idx 0 leaves the type-2 probe as current.
        QTest::newRow("deleting the current probe") << none << QByteArray("probe_delete 0") << "! cfg v=5920 p=2 e=0";
        QTest::newRow("deleting another probe") << none << QByteArray("probe_delete 1") << QString();
        // Entry 1 is not the current velocity, so editing it changes nothing reported.
        QTest::newRow("custom value") << none << QByteArray("speed_custom_set 1 3000") << QString();
        QTest::newRow("refused change") << none << QByteArray("speed_set 5") << QString();
        QTest::newRow("storage change") << none << QByteArray("prj_create Demo") << "! store";
    }

    // Runs the before lines, all with id 1, then the request with id 2, and looks only at "! "
    // lines. Events are matched by prefix, so further fields after the expected text are allowed.
    void eventsAfterChanges()
    {
        QFETCH(QByteArrayList, before);
        QFETCH(QByteArray, request);
        QFETCH(QString, event);
        Rig rig;
        rig.toV2();
        for (const QByteArray &line : before)
            rig.ask("1 " + line);
        const QStringList lines = rig.ask("2 " + request);
        const QStringList events = lines.filter(QRegularExpression(QStringLiteral("^! ")));
        if (event.isEmpty())
            QCOMPARE(events, QStringList());
        else
            QVERIFY2(std::any_of(events.begin(), events.end(), [&](const QString &e) { return e.startsWith(event); }),
                     qPrintable(events.join(u'|')));
    }

    // An accessory change on the command line sends nothing; in v2 every accessory or charger
    // change sends one "! periph" line with the whole state.
    void eventsOnlyInProtocolV2()
    {
        Rig rig;
        rig.gauge->setAccessory(QStringLiteral("periph_light"));
        QCOMPARE(rig.lines(), QStringList());
        rig.toV2();
        rig.gauge->setAccessory(QStringLiteral("periph_uart"), QStringLiteral("Encoder X"));
        QCOMPARE(rig.lines(), QStringList{"! periph conn=periph_uart acc_name=\"Encoder X\" chg=charging chg_lim=none chg_lost=0"});
        // The charge limit is passed as the string "500" and appears as chg_lim=500.
        rig.gauge->setCharger(QStringLiteral("fault"), QStringLiteral("500"));
        QCOMPARE(rig.lines(), QStringList{"! periph conn=periph_uart acc_name=\"Encoder X\" chg=fault chg_lim=500 chg_lost=0"});
    }

    // rate is readings per second and seconds the stretch of virtual time streamed.
    void liveStream_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("seconds");
        QTest::newRow("default rate") << 10.0 << 30;
        QTest::newRow("fast") << 1000.0 << 3;
    }

    // With seed 7 the run repeats exactly. Readings carry seq from 1 without gaps at full link
    // speed, and "! nc" lines use no sequence number. The count must lie above half the ticks and
    // not above them: 10 per second over 30 s gives 300 ticks and between 151 and 300 readings.
    void liveStream()
    {
        QFETCH(double, rate);
        QFETCH(int, seconds);
        SimOptions options;
        options.liveRate = rate;
        options.seed = 7;
        Rig rig(options);
        rig.toV2();
        // The answer to "live on" carries the velocity, probe type and EEE flag that each reading
        // repeats.
        QCOMPARE(rig.ask("1 live on"), QStringList{"1 OK v=5920 p=5 e=0"});
        rig.clock.advance(seconds * 1000);
        const QStringList lines = rig.lines();
        static const QRegularExpression reading(QStringLiteral("^! m t=(\\d+) v=5920 p=5 e=0 seq=(\\d+)$"));
        int expected = 1;
        int values = 0;
        for (const QString &line : lines) {
            // Lift-offs are skipped and do not take a sequence number.
            if (line == u"! nc")
                continue;
            const auto m = reading.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            QCOMPARE(m.captured(2).toInt(), expected++);
            QVERIFY2(m.captured(1).toInt() > 900 && m.captured(1).toInt() < 1100, qPrintable(line));
            ++values;
        }
        const int ticks = int(rate * seconds);
        QVERIFY2(values <= ticks && values > ticks / 2, qPrintable(QString::number(values)));
        // A lift-off is required only in runs of 10 s or more; the fast row lasts 3 s.
        QVERIFY(lines.contains(QStringLiteral("! nc")) || seconds < 10);
        QCOMPARE(rig.final(rig.ask("2 live off"), 2), QStringLiteral("2 OK"));
        rig.clock.advance(2000);
        // Nothing comes in the 2 s after "live off".
        QVERIFY(rig.lines().isEmpty());
    }

    // The default 5920 gives readings between 900 and 1100 in liveStream; half of it, 2960, must
    // give readings between 450 and 550.
    void readingsFollowVelocity()
    {
        Rig rig;
        rig.toV2();
        rig.ask("1 speed_set 2960");
        // 2000 ms of streaming are collected in the same call as the request.
        const QStringList lines = rig.ask("2 live on", 2000);
        const QStringList readings = lines.filter(QStringLiteral("! m "));
        QVERIFY(!readings.isEmpty());
        // Half the velocity reads half the thickness of the steel plate.
        for (const QString &line : readings)
            QVERIFY2(field(line, QStringLiteral("t")).toInt() > 450 && field(line, QStringLiteral("t")).toInt() < 550, qPrintable(line));
    }

    // The save key pressed while measuring: the shown reading lands in the active file.
    void savesTheShownReadingWhileLive()
    {
        // saveEverySeconds = 1 over 3500 ms should produce two or three "! store op=add kind=metr"
        // events; once live is off, 3000 ms bring none.
        SimOptions options;
        options.saveEverySeconds = 1;
        options.seed = 7;
        Rig rig(options);
        rig.toV2();
        QCOMPARE(rig.ask("1 live on"), QStringList{"1 OK v=5920 p=5 e=0"});
        rig.clock.advance(3500);
        const QStringList saved = rig.lines().filter(QRegularExpression(QStringLiteral("^! store op=add kind=metr ")));
        QVERIFY2(saved.size() >= 2 && saved.size() <= 3, qPrintable(saved.join(u'|')));
        QCOMPARE(rig.final(rig.ask("2 live off"), 2), QStringLiteral("2 OK"));
        rig.clock.advance(3000);
        QVERIFY(rig.lines().filter(QStringLiteral("! store")).isEmpty());
    }

    // With the memory screen open, "live on" and "mem_erase" are refused at once with "busy ui".
    // After it closes, the erase answers after more than 3000 ms and by 4000 ms, and project
    // listing works again.
    void liveRefusedOnMemoryScreen()
    {
        Rig rig;
        rig.gauge->setMemoryScreenOpen(true);
        rig.toV2();
        QCOMPARE(rig.ask("1 live on"), QStringList{"1 ERR busy ui"});
        QCOMPARE(rig.ask("2 mem_erase", 5000), QStringList{"2 ERR busy ui"});
        rig.gauge->setMemoryScreenOpen(false);
        // Nothing at 3000 ms; ask clears out first, so the answer cannot have come earlier.
        QCOMPARE(rig.ask("3 mem_erase", 3000), QStringList());
        QCOMPARE(rig.lines(), QStringList());
        rig.clock.advance(1000);
        QCOMPARE(rig.lines(), QStringList{"3 OK"});
        QCOMPARE(rig.ask("4 prj_list").constLast(), QStringLiteral("4 OK"));
    }

    // Reboots while live is running. The "2 " filter leaves out readings sent around the answer.
    // The drop is reported 200 ms after the request and the command line is back by 2200 ms; after
    // that the reading sequence starts again at 1.
    void rebootOverProtocolV2()
    {
        Rig rig;
        rig.toV2();
        rig.ask("1 live on", 500);
        QCOMPARE(rig.ask("2 reboot").filter(QRegularExpression(QStringLiteral("^2 "))), QStringList{"2 OK"});
        // Restarting is set as soon as the request is answered, before the drop.
        QCOMPARE(int(rig.gauge->mode()), int(Mode::Restarting));
        QCOMPARE(rig.drops, 0);
        rig.clock.advance(200);
        QCOMPARE(rig.drops, 1);
        // Nothing answers while it restarts.
        QVERIFY(rig.ask("get_device", 1000).isEmpty());
        // 200 + 1000 + 1000 ms have passed since the reboot request by now.
        rig.clock.advance(1000);
        QCOMPARE(int(rig.gauge->mode()), int(Mode::CommandLine));
        QCOMPARE(rig.ask("get_device"), (QStringList{"get_device", "VG-100"}));
        // The sequence numbers start again after a restart.
        rig.toV2();
        const QStringList lines = rig.ask("3 live on", 300);
        QVERIFY2(lines.filter(QStringLiteral("! m ")).value(0).endsWith(QStringLiteral(" seq=1")), qPrintable(lines.join(u'|')));
    }

    // version is the firmwareVersion expected after the update and mode the mode the gauge ends
    // in. An image for another model leaves 2.5.0 and the bootloader; on bootloader-only firmware
    // a bad image leaves no version and the bootloader.
    void firmwareUpdate_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<bool>("overV2");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("mode");
        const QString good = QStringLiteral("VG-100");
        QTest::newRow("v2, good image") << int(Firmware::V2) << true << good << "2.6.0" << int(Mode::CommandLine);
        QTest::newRow("v2, image for another model") << int(Firmware::V2) << true << "VG-200" << "2.5.0" << int(Mode::Bootloader);
        QTest::newRow("command line, good image") << int(Firmware::V2) << false << good << "2.6.0" << int(Mode::CommandLine);
        QTest::newRow("first generation to v2 firmware") << int(Firmware::CommandLineOnly) << false << good << "2.6.0"
                                                         << int(Mode::CommandLine);
        QTest::newRow("bootloader, good image") << int(Firmware::Bootloader) << false << good << "2.6.0" << int(Mode::CommandLine);
        QTest::newRow("bootloader, bad image") << int(Firmware::Bootloader) << false << "VG-200" << "" << int(Mode::Bootloader);
    }

    // Uploads over v2 or over the command line, reboots, then checks the drop after 200 ms, the
    // Restarting mode and, 8000 ms later, the mode and version. From the bootloader a further
    // reboot returns to the application where firmware other than bootloader-only is installed.
    void firmwareUpdate()
    {
        QFETCH(int, firmware);
        QFETCH(bool, overV2);
        QFETCH(QString, model);
        QFETCH(QString, version);
        QFETCH(int, mode);
        Rig rig(withFirmware(Firmware(firmware)));
        const QByteArray image = VirtualGauge::firmwareImage(model, QStringLiteral("2.6.0"), 1500);
        if (overV2) {
            rig.toV2();
            // The final id is 3 plus the number of 256-byte chunks of the image without CR and LF,
            // rounded up: (n + 255) / 256, matching how uploadV2 strips and splits the image.
            QCOMPARE(uploadV2(rig, image), QStringLiteral("%1 OK").arg(3 + (image.size() - image.count('\r') - image.count('\n') + 255) / 256));
            QCOMPARE(rig.final(rig.ask("99 reboot"), 99), QStringLiteral("99 OK"));
        } else {
            rig.ask("echo off");
            rig.out.clear();
            // The erase is not answered at once; "success" comes within 1500 ms.
            rig.write("fwud_erase\n");
            QCOMPARE(rig.lines(), QStringList());
            rig.clock.advance(1500);
            QCOMPARE(rig.lines(), QStringList{"success"});
            QCOMPARE(rig.ask("fwud_prog"), QStringList{"ready"});
            // After "ready" the image goes as raw bytes in 1024-byte pieces and gets no answers;
            // "x" ends it and "ok" comes within 1000 ms.
            for (qsizetype offset = 0; offset < image.size(); offset += 1024)
                rig.write(image.mid(offset, 1024));
            QCOMPARE(rig.lines(), QStringList());
            rig.write("x");
            rig.clock.advance(1000);
            QCOMPARE(rig.lines(), QStringList{"ok"});
            rig.ask("reboot");
        }
        rig.clock.advance(200);
        QCOMPARE(rig.drops, 1);
        QCOMPARE(int(rig.gauge->mode()), int(Mode::Restarting));
        rig.clock.advance(8000);
        QCOMPARE(int(rig.gauge->mode()), mode);
        QCOMPARE(rig.gauge->firmwareVersion(), version);
        if (mode == int(Mode::CommandLine)) {
            // constLast works whether or not the restart turned echo back on.
            QCOMPARE(rig.ask("fw_version").constLast(), version);
            rig.toV2();
        } else {
            // Exactly one line: the bootloader gives no echo.
            QCOMPARE(rig.ask("version"), QStringList{"bootloader v2.4"});
            // A restart from the bootloader returns to the application still installed, if any.
            rig.ask("reboot", 3000);
            QCOMPARE(int(rig.gauge->mode()), int(firmware == int(Firmware::Bootloader) ? Mode::Bootloader : Mode::CommandLine));
        }
    }

    // Every row goes against an announced size of 32. The 300-byte row exceeds both 32 and the
    // 256-byte maxchunk yet answers "too_long chunk", so the chunk size is checked before the
    // remaining space.
    void imageChecks_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("crc");
        QTest::addColumn<QString>("answer");
        QTest::newRow("good") << QByteArray("0123456789abcdef") << QString() << "3 OK";
        QTest::newRow("damaged on the way") << QByteArray("0123456789abcdef") << "00000000" << "3 ERR crc";
        QTest::newRow("not hexadecimal") << QByteArray("0123456789abcdeg") << QString() << "3 ERR bad_args hex";
        QTest::newRow("beyond the announced size") << QByteArray(40, 'a') << QString() << "3 ERR too_long zone";
        QTest::newRow("over maxchunk") << QByteArray(300, 'a') << QString() << "3 ERR too_long chunk";
    }

    // The chunk goes in with id 3, using the row's CRC when given and the computed one otherwise,
    // followed at once by a second request. Both answers come without any clock advance.
    void imageChecks()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QString, crc);
        QFETCH(QString, answer);
        Rig rig;
        rig.toV2();
        rig.ask("1 fwud_erase", 2000);
        rig.ask("2 fwud_prog size=32");
        rig.out.clear();
        // The stated size is always the real chunk length, so the gauge takes exactly these bytes
        // as payload.
        rig.write("3 fwud_data " + QByteArray::number(chunk.size()) + ' ' + (crc.isEmpty() ? crcOf(chunk) : crc).toLatin1() + '\n' + chunk);
        // The payload is taken by count: a request right behind it is read as a line.
        rig.write("4 msc\n");
        QCOMPARE(rig.lines(), (QStringList{answer, "4 OK msc=0"}));
    }

    // "%crc" in end is replaced by the CRC of the 32-byte image before sending. A wrong length
    // gives the same "ERR crc" as a wrong checksum, and badVerify = 1 fails even a correct end.
    void finalCheck_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<int>("badVerify");
        QTest::addColumn<QString>("answer");
        QTest::newRow("whole image") << QByteArray("32 %crc") << 0 << "9 OK";
        QTest::newRow("other checksum") << QByteArray("32 12345678") << 0 << "9 ERR crc";
        QTest::newRow("other length") << QByteArray("31 %crc") << 0 << "9 ERR crc";
        QTest::newRow("check fault") << QByteArray("32 %crc") << 1 << "9 ERR crc";
    }

    // The single 32-byte chunk's answer is not checked; only the final "9 " line counts. After a
    // 10000 ms reboot, version 2.5.1 is expected when fwud_end passed and 2.5.0 otherwise.
    void finalCheck()
    {
        QFETCH(QByteArray, end);
        QFETCH(int, badVerify);
        QFETCH(QString, answer);
        SimOptions options;
        options.badVerify = badVerify;
        Rig rig(options);
        rig.toV2();
        // 16 characters repeated twice give 32, matching fwud_prog size=32.
        const QByteArray image = QByteArray("0123456789abcdef").repeated(2);
        rig.ask("1 fwud_erase", 2000);
        rig.ask("2 fwud_prog size=32");
        rig.write("3 fwud_data 32 " + crcOf(image).toLatin1() + '\n' + image);
        end.replace("%crc", crcOf(image).toLatin1());
        QCOMPARE(rig.final(rig.ask("9 fwud_end " + end, 1000), 9), answer);
        // A failed check leaves nothing to flash: a restart keeps the version.
        rig.ask("10 reboot", 10000);
        QCOMPARE(rig.gauge->firmwareVersion(), answer.endsWith(u"OK") ? QStringLiteral("2.5.1") : QStringLiteral("2.5.0"));
    }

    // The check fault counts images, in both protocols: the next image passes.
    void checkFaultCountsImages()
    {
        // badVerify = 1 makes the first image fail even over the command line; "x" in "0123x" ends
        // that image. A following v2 upload of "0123" is one chunk with id 3 and passes with "4
        // OK".
        SimOptions options;
        options.badVerify = 1;
        Rig rig(options);
        rig.ask("echo off");
        rig.ask("fwud_erase", 2000);
        rig.ask("fwud_prog");
        QCOMPARE(rig.ask("0123x", 1000), QStringList{"error: bad image"});
        rig.toV2();
        QCOMPARE(uploadV2(rig, "0123"), QStringLiteral("4 OK"));
    }

    void neverBackAfterFlashing()
    {
        SimOptions options;
        // With neverBack the gauge stays in Restarting even 600000 ms, ten minutes, after the
        // reboot: one drop and no answer.
        options.neverBack = true;
        Rig rig(options);
        rig.toV2();
        QVERIFY(uploadV2(rig, VirtualGauge::firmwareImage(options.model, QStringLiteral("2.6.0"), 300)).endsWith(u" OK"));
        rig.ask("9 reboot", 600000);
        QCOMPARE(rig.drops, 1);
        QCOMPARE(int(rig.gauge->mode()), int(Mode::Restarting));
        QCOMPARE(rig.ask("version", 1000), QStringList());
    }

    // fwud_prog before an erase is refused. An image containing "zz" is rejected only when "x"
    // ends it, and a reboot keeps 2.5.0 and the command line.
    void badImageOverCommandLine()
    {
        Rig rig;
        rig.ask("echo off");
        QCOMPARE(rig.ask("fwud_prog"), QStringList{"error: erase first"});
        rig.ask("fwud_erase", 2000);
        rig.ask("fwud_prog");
        // ask clears out before sending "x", so any output from this write is not looked at.
        rig.write("0123\r\nzz\r\n");
        QCOMPARE(rig.ask("x", 1000), QStringList{"error: bad image"});
        rig.ask("reboot", 3000);
        QCOMPARE(rig.gauge->firmwareVersion(), QStringLiteral("2.5.0"));
        QCOMPARE(int(rig.gauge->mode()), int(Mode::CommandLine));
    }

    // Picks a project with stored readings, takes its first file and reads bytes 0 to 64 three
    // times. Each answer is "id BIN length crc", the raw block, then "id OK size=..."; with
    // corruptBlock = 2 only the second read, id 4, has a block not matching its CRC.
    void corruptBlock()
    {
        SimOptions options;
        options.corruptBlock = 2;
        Rig rig(options);
        rig.toV2();
        QString project;
        // The loop keeps the last row with readings and a name; the final answer line has no name
        // and is skipped.
        for (const QString &row : rig.ask("1 prj_list")) {
            if (field(row, QStringLiteral("metr")).toInt() > 0 && !field(row, QStringLiteral("name")).isEmpty())
                project = field(row, QStringLiteral("name"));
        }
        QVERIFY(!project.isEmpty());
        const QString file = field(rig.ask("2 metr_list \"" + project.toUtf8() + '"').first(), QStringLiteral("name"));
        QVERIFY(!file.isEmpty());
        // Three reads of the same chunk: only the second block is damaged.
        for (int id = 3; id <= 5; ++id) {
            rig.out.clear();
            rig.write(QByteArray::number(id) + " metr_read \"" + project.toUtf8() + "\" \"" + file.toUtf8() + "\" 0 64\n");
            // The header is the text up to the first LF; the binary block follows at once.
            const qsizetype headerEnd = rig.out.indexOf('\n');
            const QStringList header = QString::fromLatin1(rig.out.left(headerEnd)).split(u' ');
            QCOMPARE(header.value(1), QStringLiteral("BIN"));
            // The block is cut by the stated length, so binary bytes that equal LF do not split
            // it.
            const QByteArray block = rig.out.mid(headerEnd + 1, header.value(2).toInt());
            QCOMPARE(block.size(), header.value(2).toInt());
            QCOMPARE(crcOf(block) == header.value(3), id != 4);
            // The final line follows right after the block with no separator.
            QVERIFY(rig.out.mid(headerEnd + 1 + block.size()).startsWith(QByteArray::number(id) + " OK size="));
        }
    }

    // With dropAfterRequests = 2 two requests are answered and the third gets nothing and a drop,
    // without any clock advance. The gauge is then back on the command line, and a request after a
    // new probe works with no further drop.
    void dropAfterRequests()
    {
        SimOptions options;
        options.dropAfterRequests = 2;
        Rig rig(options);
        rig.toV2();
        QCOMPARE(rig.ask("1 msc"), QStringList{"1 OK msc=0"});
        QCOMPARE(rig.ask("2 msc"), QStringList{"2 OK msc=0"});
        QCOMPARE(rig.ask("3 msc"), QStringList());
        QCOMPARE(rig.drops, 1);
        // Plugged in again: a fresh command line, and the fault does not repeat.
        QCOMPARE(int(rig.gauge->mode()), int(Mode::CommandLine));
        rig.toV2();
        QCOMPARE(rig.ask("4 msc"), QStringList{"4 OK msc=0"});
        QCOMPARE(rig.drops, 1);
    }

    // With dropDuringTransfer the read answer stops after half the stated block, by integer
    // division, so length 7 would give 3 bytes, and no final line follows. The drop is reported
    // only once the clock runs, and no further bytes come.
    void dropDuringFileRead()
    {
        SimOptions options;
        options.dropDuringTransfer = true;
        Rig rig(options);
        rig.toV2();
        QString project;
        for (const QString &row : rig.ask("1 prj_list")) {
            if (field(row, QStringLiteral("metr")).toInt() > 0 && !field(row, QStringLiteral("name")).isEmpty())
                project = field(row, QStringLiteral("name"));
        }
        const QString file = field(rig.ask("2 metr_list \"" + project.toUtf8() + '"').first(), QStringLiteral("name"));
        rig.out.clear();
        rig.write("3 metr_read \"" + project.toUtf8() + "\" \"" + file.toUtf8() + "\" 0 200\n");
        const qsizetype headerEnd = rig.out.indexOf('\n');
        const int length = rig.out.left(headerEnd).split(' ').value(2).toInt();
        QVERIFY(length >= 2);
        // Counts the bytes after the header line.
        QCOMPARE(rig.out.size() - headerEnd - 1, qsizetype(length / 2));
        // The host notices the pulled cable a moment later; nothing more comes.
        QCOMPARE(rig.drops, 0);
        rig.write("4 msc\n");
        rig.clock.advance(0);
        QCOMPARE(rig.drops, 1);
        QCOMPARE(rig.out.size() - headerEnd - 1, qsizetype(length / 2));
    }

    // The same interrupted upload is run over v2 and over the command line.
    void dropDuringUpload_data()
    {
        QTest::addColumn<bool>("overV2");
        QTest::newRow("protocol v2") << true;
        QTest::newRow("command line") << false;
    }

    // With dropDuringTransfer the upload breaks off: over v2 uploadV2 returns an empty line since
    // an answer never came. The drop is reported at the next clock advance, and a reboot keeps
    // 2.5.0.
    void dropDuringUpload()
    {
        QFETCH(bool, overV2);
        SimOptions options;
        options.dropDuringTransfer = true;
        Rig rig(options);
        const QByteArray image = VirtualGauge::firmwareImage(QStringLiteral("VG-100"), QStringLiteral("2.6.0"), 4000);
        if (overV2) {
            rig.toV2();
            QVERIFY(uploadV2(rig, image).isEmpty());
        } else {
            rig.ask("fwud_erase", 2000);
            rig.ask("fwud_prog");
            // The whole image goes in one write after "fwud_prog", with no "x" to end it.
            rig.write(image);
        }
        QCOMPARE(rig.drops, 0);
        rig.clock.advance(0);
        QCOMPARE(rig.drops, 1);
        // The interrupted image is never flashed.
        rig.ask("reboot", 10000);
        QCOMPARE(rig.gauge->firmwareVersion(), QStringLiteral("2.5.0"));
    }

    // Paces output at 1000 bytes per second: 100 ms after "1 info" more than 50 and at most 110
    // bytes have arrived, and 1000 ms later the whole line. A stream of 100 readings per second,
    // each over 30 bytes, needs more than the link carries, so readings are lost and their
    // sequence numbers show gaps.
    void slowLink()
    {
        SimOptions options;
        options.bytesPerSecond = 1000;
        options.liveRate = 100;
        Rig rig(options);
        rig.write("proto 2\n");
        rig.clock.advance(100);
        QCOMPARE(rig.lines(), (QStringList{"proto 2", "0 OK proto=2"}));
        rig.write("1 info\n");
        rig.clock.advance(100);
        const qsizetype early = rig.out.size();
        QVERIFY2(early > 50 && early <= 110, qPrintable(QString::number(early)));
        rig.clock.advance(1000);
        QVERIFY(rig.out.endsWith("lang=uk\n"));
        // A stream faster than the link loses readings, and their numbers show it.
        rig.lines();
        rig.write("2 live on\n");
        rig.clock.advance(5000);
        rig.write("3 live off\n");
        // 10000 ms lets the paced output drain so "3 OK" is the last line.
        rig.clock.advance(10000);
        const QStringList lines = rig.lines();
        QCOMPARE(lines.constLast(), QStringLiteral("3 OK"));
        const QStringList readings = lines.filter(QStringLiteral("! m "));
        int last = 0;
        int gaps = 0;
        for (const QString &line : readings) {
            const int seq = field(line, QStringLiteral("seq")).toInt();
            // Counts each jump of more than one in seq; the bool adds 0 or 1.
            gaps += seq > last + 1;
            last = seq;
        }
        QVERIFY(gaps > 0);
        // The last sequence number exceeds the count received, so some readings never arrived.
        QVERIFY(last > readings.size());
    }

    // With crlf every LF in v2 output is preceded by CR, so the count of LF equals the count of CR
    // LF. Without the option the command line still sends exact CR LF lines, its echo included.
    void lineEnds()
    {
        SimOptions options;
        options.crlf = true;
        Rig rig(options);
        rig.write("proto 2\n");
        rig.write("1 probe_list\n");
        rig.clock.advance(300);
        QVERIFY(rig.out.size() > 0);
        QCOMPARE(rig.out.count('\n'), rig.out.count("\r\n"));
        // The command line's own lines end with CR LF in any case.
        Rig plain;
        plain.write("get_device\n");
        QCOMPARE(plain.out, QByteArray("get_device\r\nVG-100\r\n"));
    }

    // With eventsBetweenRows a "! periph" event follows each row, the last row included: 2 rows, 2
    // events and the final line, 5 in all. An answer without rows gets none.
    void eventsBetweenRows()
    {
        SimOptions options;
        options.eventsBetweenRows = true;
        Rig rig(options);
        rig.toV2();
        const QStringList lines = rig.ask("5 probe_list");
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].startsWith(QStringLiteral("5 * idx=0")));
        QVERIFY(lines[1].startsWith(QStringLiteral("! periph ")));
        QVERIFY(lines[2].startsWith(QStringLiteral("5 * idx=1")));
        QVERIFY(lines[3].startsWith(QStringLiteral("! periph ")));
        QCOMPARE(lines[4], QStringLiteral("5 OK"));
        // A one-line answer has no rows to put an event between.
        QCOMPARE(rig.ask("6 msc"), QStringList{"6 OK msc=0"});
    }

    // lateAnswerMs = 2500 delays answers to exactly 2500 ms: nothing at 2499, the answer after one
    // more millisecond. The echo comes at once, and toV2 succeeds with no wait because the probe
    // is answered at once; v2 requests are delayed too.
    void lateAnswer()
    {
        SimOptions options;
        options.lateAnswerMs = 2500;
        Rig rig(options);
        // The echo is immediate, the answer late.
        QCOMPARE(rig.ask("get_device", 2499), QStringList{"get_device"});
        rig.clock.advance(1);
        QCOMPARE(rig.lines(), QStringList{"VG-100"});
        // The detection probe's answer is never late.
        rig.toV2();
        QCOMPARE(rig.ask("1 msc", 2499), QStringList());
        rig.clock.advance(1);
        QCOMPARE(rig.lines(), QStringList{"1 OK msc=0"});
    }

    // Without storageRoot the gauge has a folder of its own; a given folder is used as is and
    // already holds at least one subfolder after construction, before any request. dir is declared
    // before given, so the gauge is destroyed before the folder is removed.
    void storageFolder()
    {
        Rig own;
        QVERIFY(QFileInfo(own.gauge->storageRoot()).isDir());
        QTemporaryDir dir;
        SimOptions options;
        options.storageRoot = dir.path();
        Rig given(options);
        QCOMPARE(given.gauge->storageRoot(), dir.path());
        QVERIFY(!QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // The "all" row uses every switch once, in both the "--name value" and "--name=value" forms.
    // Each failing row names a word that must appear in the exception message.
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // a word of the message; empty when the switches are fine
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("all") << QStringList{"--firmware", "bootloader", "--model=VG-80", "--serial", "04711", "--fw-version", "1.7.2",
                                            "--boot-version", "2.3", "--hw-version", "2.0", "--lang", "en", "--max-chunk", "512",
                                            "--rate", "250", "--storage", "/tmp/g", "--seed", "9", "--accessory", "periph_light",
                                            "--busy-probes", "3", "--corrupt-block", "2", "--drop-after", "5",
                                            "--drop-during-transfer", "--bytes-per-second", "1900", "--crlf",
                                            "--events-between-rows", "--late-answer", "2500", "--memory-screen"}
                             << QString();
        QTest::newRow("unknown switch") << QStringList{"--colour"} << "--colour";
        QTest::newRow("missing value") << QStringList{"--rate"} << "--rate";
        QTest::newRow("rate over 1000") << QStringList{"--rate", "1001"} << "1001";
        QTest::newRow("rate zero") << QStringList{"--rate=0"} << "--rate";
        QTest::newRow("serial of four digits") << QStringList{"--serial", "1234"} << "1234";
        QTest::newRow("model") << QStringList{"--model", "XG-1"} << "XG-1";
        QTest::newRow("firmware") << QStringList{"--firmware", "v3"} << "v3";
        QTest::newRow("negative") << QStringList{"--busy-probes", "-1"} << "-1";
        QTest::newRow("flag with a value") << QStringList{"--crlf=1"} << "--crlf";
    }

    // SimOptions::parse throws std::invalid_argument on bad switches. More than 10 arguments marks
    // the "all" row, whose values are then checked one by one; an accepted row that expected an
    // error fails with "accepted".
    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        try {
            const SimOptions o = SimOptions::parse(arguments);
            QVERIFY2(error.isEmpty(), "accepted");
            if (arguments.size() > 10) {
                QCOMPARE(int(o.firmware), int(Firmware::Bootloader));
                QCOMPARE(o.model, QStringLiteral("VG-80"));
                QCOMPARE(o.serialId, QStringLiteral("04711"));
                QCOMPARE(o.bootVersion, QStringLiteral("2.3"));
                QCOMPARE(o.lang, QStringLiteral("en"));
                QCOMPARE(o.maxChunk, 512);
                QCOMPARE(o.liveRate, 250.0);
                QCOMPARE(o.storageRoot, QStringLiteral("/tmp/g"));
                QCOMPARE(o.seed, 9u);
                QCOMPARE(o.accessory, QStringLiteral("periph_light"));
                QCOMPARE(o.busyProbes, 3);
                // Switches that can be absent are optional; given here, they carry the parsed
                // number.
                QCOMPARE(o.corruptBlock, std::optional<int>(2));
                QCOMPARE(o.dropAfterRequests, std::optional<int>(5));
                QVERIFY(o.dropDuringTransfer && o.crlf && o.eventsBetweenRows && o.memoryScreenOpen);
                QCOMPARE(o.bytesPerSecond, std::optional<int>(1900));
                QCOMPARE(o.lateAnswerMs, std::optional<int>(2500));
            }
        } catch (const std::invalid_argument &e) {
            // A thrown error on a row that expected acceptance fails with the message itself.
            QVERIFY2(!error.isEmpty(), e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(error), e.what());
        }
    }

    // For each language, the usage text must mention --late-answer and --pty and must not come
    // back as the bare text "vgsim.usage". English is set again afterwards for the tests that
    // follow.
    void usageInEveryLanguage()
    {
        for (const QString &lang : Localization::languages()) {
            setLocale(lang);
            const QString usage = SimOptions::usage();
            QVERIFY2(usage.contains(u"--late-answer") && usage.contains(u"--pty") && usage != u"vgsim.usage", qPrintable(lang));
        }
        setLocale(QStringLiteral("en"));
    }
};

// Runs the tests with a QCoreApplication and no GUI; the moc include that follows is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestVirtualGauge)
#include "tst_virtualgauge.moc"
