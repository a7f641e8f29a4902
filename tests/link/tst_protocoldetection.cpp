// SPDX-License-Identifier: MIT
#include "linkerrors.h"
#include "protocoldetection.h"
#include "scriptedgauge.h"
#include "scriptedtransport.h"
#include "virtualclock.h"

#include <QTest>

// Lets these types be QTest data columns.
Q_DECLARE_METATYPE(Silence)
Q_DECLARE_METATYPE(ProbeVerdict)
Q_DECLARE_METATYPE(TransportKind)
Q_DECLARE_METATYPE(ScriptedGauge::Firmware)

namespace {

// A line the peer sends `afterMs` after it received the probe.
struct TimedLine
{
    // Delay measured from the write that carried the probe, not from the start of the test.
    qint64 afterMs = 0;
    // The text without a line end; answerProbe adds CR LF.
    QByteArray line;
};

using Script = QList<TimedLine>;

// Answers the probe with `script`, each line at its time.
void answerProbe(VirtualClock &clock, const std::shared_ptr<ScriptedTransport> &transport, const Script &script)
{
    // Each write to the transport schedules the whole script again from that moment; the transport
    // is held weakly so that lines due after it is gone are dropped, and the clock is captured by
    // reference, so it must outlive the transport.
    transport->onWrite = [&clock, weak = std::weak_ptr(transport), script](const QByteArray &) {
        for (const TimedLine &timed : script) {
            clock.schedule(timed.afterMs, [weak, line = timed.line] {
                if (const auto transport = weak.lock())
                    transport->feed(line + "\r\n");
            });
        }
    };
}

// Runs the task to its end on the virtual clock and returns the error of type E it throws; other
// exceptions pass through, and a task that does not throw stops the test binary with qFatal.
template<typename E>
E failureOf(VirtualClock &clock, QCoro::Task<DeviceClientPtr> task)
{
    try {
        clock.run(std::move(task));
    } catch (const E &error) {
        return error;
    }
    qFatal("the expected error was not raised");
}

} // namespace

class TestProtocolDetection : public QObject
{
    Q_OBJECT

private slots:
    void probeVerdicts_data();
    void probeVerdicts();
    void probeEndsWithNoneWhenTheWriteFails();
    void detectsEachKindOfGauge_data();
    void detectsEachKindOfGauge();
    void silentGaugeFails_data();
    void silentGaugeFails();
    void waitsForABusyGaugeUpTo130Seconds_data();
    void waitsForABusyGaugeUpTo130Seconds();
    void openFailurePassesOnItsError();
    void failedInfoHandshakeClosesTheTransport();
};

void TestProtocolDetection::probeVerdicts_data()
{
    // elapsedMs is the clock time when probeOnce returns, with 3000 ms as its overall limit.
    QTest::addColumn<Script>("script");
    QTest::addColumn<ProbeVerdict>("verdict");
    QTest::addColumn<qint64>("elapsedMs");

    // The answer with id 0 and proto=2 ends the probe when it arrives at 5 ms; the echo alone did
    // not end it.
    QTest::newRow("v2 answer after the echo") << Script{{0, "proto 2"}, {5, "0 OK proto=2"}} << ProbeVerdict::V2 << qint64(5);
    // A busy answer also ends the probe as soon as it arrives.
    QTest::newRow("busy") << Script{{10, "0 ERR busy"}} << ProbeVerdict::Busy << qint64(10);
    // With only the echo, the probe ends 300 ms after the last line, which fixes the quiet time
    // used in the rows below, e.g. 40 + 300 = 340 for echo and help.
    QTest::newRow("echo only") << Script{{0, "proto 2"}} << ProbeVerdict::V2 << qint64(300);
    QTest::newRow("echo and help") << Script{{0, "proto 2"}, {20, "Available commands:"}, {40, "  - version"}}
                                   << ProbeVerdict::Mixed << qint64(340);
    // Help text without the echo counts as the older command line; the last line at 100 ms gives
    // 100 + 300 = 400.
    QTest::newRow("help without echo") << Script{{0, "Available commands:"}, {100, "  - get_serial_id"}}
                                       << ProbeVerdict::Legacy << qint64(400);
    QTest::newRow("bootloader banner") << Script{{0, "bootloader v2.4"}} << ProbeVerdict::Legacy << qint64(300);
    // The bootloader banner is matched regardless of case.
    QTest::newRow("bootloader banner, capitalised") << Script{{0, "VG-100 Bootloader v.2.1"}} << ProbeVerdict::Legacy
                                                    << qint64(300);
    QTest::newRow("v1 banner") << Script{{0, "Qor VgCli v1.1"}} << ProbeVerdict::Legacy << qint64(300);
    // With no line at all the probe runs to its full limit of 3000 ms.
    QTest::newRow("silence") << Script{} << ProbeVerdict::None << qint64(3000);
    // An OK for another id is not the probe's answer, and the verdict is None after the quiet
    // time.
    QTest::newRow("answer to another id") << Script{{0, "7 OK proto=2"}} << ProbeVerdict::None << qint64(300);
    // A protocol other than 2 in the answer gives None as well.
    QTest::newRow("other protocol") << Script{{0, "0 OK proto=1"}} << ProbeVerdict::None << qint64(300);
    // Stray readings restart the quiet timer without changing the verdict.
    QTest::newRow("stray lines keep the probe open")
        << Script{{0, "proto 2"}, {250, "12.34"}, {500, "12.35"}, {750, "12.36"}} << ProbeVerdict::V2 << qint64(1050);
    // A line every 290 ms keeps the 300 ms quiet time from ever running out, so only the 3000 ms
    // limit ends the probe, and unrecognised lines give None.
    QTest::newRow("a talkative line never outlasts the limit")
        << Script{{0, "x"}, {290, "x"}, {580, "x"}, {870, "x"}, {1160, "x"}, {1450, "x"}, {1740, "x"}, {2030, "x"},
                  {2320, "x"}, {2610, "x"}, {2900, "x"}}
        << ProbeVerdict::None << qint64(3000);
}

void TestProtocolDetection::probeVerdicts()
{
    QFETCH(Script, script);
    QFETCH(ProbeVerdict, verdict);
    QFETCH(qint64, elapsedMs);

    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>();
    // probeOnce is given a transport that is already open.
    clock.run(transport->open());
    answerProbe(clock, transport, script);

    QCOMPARE(clock.run(probeOnce(transport, clock, 3000)), verdict);
    QCOMPARE(clock.now(), elapsedMs);
    // Each row writes this probe exactly once, so probeOnce does not repeat it within its limit.
    QCOMPARE(transport->written(), QByteArray("\nproto 2\n"));
}

// A failed write ends the probe with None at once, at time 0, without waiting for any limit.
void TestProtocolDetection::probeEndsWithNoneWhenTheWriteFails()
{
    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>();
    clock.run(transport->open());
    transport->writeError = QStringLiteral("Порт закрито");

    QCOMPARE(clock.run(probeOnce(transport, clock, 3000)), ProbeVerdict::None);
    QCOMPARE(clock.now(), 0);
}

void TestProtocolDetection::detectsEachKindOfGauge_data()
{
    QTest::addColumn<ScriptedGauge::Firmware>("firmware");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("fwVersion");
    // probes counts how many probe commands the scripted gauge received before detection
    // succeeded.
    QTest::addColumn<int>("probes");

    QTest::newRow("protocol v2") << ScriptedGauge::Firmware::V2 << 2 << "app" << "2.1.0" << 1;
    // Echo and help twice: mixed, mixed, then legacy.
    QTest::newRow("command line only") << ScriptedGauge::Firmware::CommandLineOnly << 1 << "app" << "1.0.7" << 2;
    // The bootloader reports mode "bootloader", protocol 1 and an empty firmware version after a
    // single probe.
    QTest::newRow("bootloader") << ScriptedGauge::Firmware::Bootloader << 1 << "bootloader" << "" << 1;
}

void TestProtocolDetection::detectsEachKindOfGauge()
{
    QFETCH(ScriptedGauge::Firmware, firmware);
    QFETCH(int, protocol);
    QFETCH(QString, mode);
    QFETCH(QString, fwVersion);
    QFETCH(int, probes);

    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>();
    ScriptedGauge gauge(transport, firmware);

    // The transport is handed over unopened; detectProtocol opens it itself.
    const DeviceClientPtr client = clock.run(detectProtocol(transport, clock));

    QVERIFY(client->isConnected());
    QCOMPARE(client->protocol(), protocol);
    const DeviceIdentity identity = client->identity();
    QCOMPARE(identity.protocol, protocol);
    QCOMPARE(identity.mode, mode);
    QCOMPARE(identity.device, QStringLiteral("VG-100"));
    QCOMPARE(identity.fwVersion, fwVersion);
    QCOMPARE(gauge.received().count(QStringLiteral("proto 2")), probes);
    // After a successful detection the transport stays open for the returned client.
    QVERIFY(transport->isOpen());
}

void TestProtocolDetection::silentGaugeFails_data()
{
    QTest::addColumn<TransportKind>("kind");
    QTest::addColumn<Silence>("silence");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("elapsedMs");

    // USB: two probes of 3000 ms, then two version requests of 1500 ms.
    QTest::newRow("usb") << TransportKind::Usb << Silence::CommandLine << "Пристрій не відповідає як товщиномір VG" << qint64(9000);
    // A gauge that may still be restarting is not asked over its command line.
    QTest::newRow("usb, maybe not up yet") << TransportKind::Usb << Silence::NotThere << "Прилад не відповів на \"proto 2\""
                                           << qint64(6000);
    // Bluetooth: two probes of 5000 ms; only protocol v2 is spoken there.
    QTest::newRow("ble") << TransportKind::Ble << Silence::CommandLine << "Прилад не відповів на \"proto 2\"" << qint64(10000);
}

void TestProtocolDetection::silentGaugeFails()
{
    QFETCH(TransportKind, kind);
    QFETCH(Silence, silence);
    QFETCH(QString, message);
    QFETCH(qint64, elapsedMs);

    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>(kind);
    ScriptedGauge gauge(transport, ScriptedGauge::Firmware::Silent);

    // AppError as the type to catch takes whichever subclass detection raises; the expected texts
    // are the Ukrainian ones.
    const AppError error = failureOf<AppError>(clock, detectProtocol(transport, clock, silence));

    QCOMPARE(error.message(), message);
    // The time is the sum of the waits given in the row comments, e.g. for USB 2 × 3000 + 2 × 1500
    // = 9000 ms.
    QCOMPARE(clock.now(), elapsedMs);
    // A failed detection closes the transport it opened.
    QVERIFY(!transport->isOpen());
}

void TestProtocolDetection::waitsForABusyGaugeUpTo130Seconds_data()
{
    // busyProbes is how many probes the scripted gauge answers with busy before it answers
    // normally.
    QTest::addColumn<int>("busyProbes");
    QTest::addColumn<TransportKind>("kind");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<qint64>("minElapsedMs");
    QTest::addColumn<qint64>("maxElapsedMs");

    // Three pauses of 1000 ms, then protocol v2.
    QTest::newRow("busy three times") << 3 << TransportKind::Usb << 2 << qint64(3000) << qint64(3000);
    // Bluetooth waits out a busy gauge the same way, with the same 3000 ms in total.
    QTest::newRow("busy three times, bluetooth") << 3 << TransportKind::Ble << 2 << qint64(3000) << qint64(3000);
    // Past the deadline, USB falls back to the command line's identification.
    QTest::newRow("busy for good, usb") << 1000 << TransportKind::Usb << 1 << qint64(130000) << qint64(131000);
    // Protocol 0 marks a row where detection must fail: over Bluetooth there is no command-line
    // fallback, so the deadline ends in a timeout on the probe.
    QTest::newRow("busy for good, bluetooth") << 1000 << TransportKind::Ble << 0 << qint64(130000) << qint64(131000);
}

void TestProtocolDetection::waitsForABusyGaugeUpTo130Seconds()
{
    QFETCH(int, busyProbes);
    QFETCH(TransportKind, kind);
    QFETCH(int, protocol);
    QFETCH(qint64, minElapsedMs);
    QFETCH(qint64, maxElapsedMs);

    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>(kind);
    ScriptedGauge gauge(transport, ScriptedGauge::Firmware::V2);
    gauge.busyProbes = busyProbes;

    qint64 detectedAt = 0;
    // Wraps detection so that the clock time at the moment it returns is recorded.
    auto detect = [&]() -> QCoro::Task<DeviceClientPtr> {
        DeviceClientPtr client = co_await detectProtocol(transport, clock);
        detectedAt = clock.now();
        co_return client;
    };
    if (protocol == 0) {
        const TimeoutError error = failureOf<TimeoutError>(clock, detect());
        QCOMPARE(error.message(), QStringLiteral("Прилад не відповів на \"proto 2\""));
        // On failure the wrapper never reaches its own assignment, so the time is taken after the
        // run has ended.
        detectedAt = clock.now();
    } else {
        QCOMPARE(clock.run(detect())->protocol(), protocol);
    }
    // A busy gauge must be waited for until at least 130000 ms, and the whole detection may end up
    // to 1000 ms past that; the message shows the actual time on failure.
    QVERIFY2(detectedAt >= minElapsedMs && detectedAt <= maxElapsedMs, qPrintable(QString::number(detectedAt)));
}

void TestProtocolDetection::openFailurePassesOnItsError()
{
    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>();
    // The open error is passed on unchanged as the TransportError's text, and nothing is written
    // to the port.
    transport->openError = QStringLiteral("/dev/ttyACM0: Permission denied (os error 13)");

    const TransportError error = failureOf<TransportError>(clock, detectProtocol(transport, clock));

    QCOMPARE(error.message(), *transport->openError);
    QVERIFY(transport->writes().isEmpty());
}

void TestProtocolDetection::failedInfoHandshakeClosesTheTransport()
{
    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>();
    ScriptedGauge gauge(transport, ScriptedGauge::Firmware::V2);
    // The probe succeeds, but the info request that follows is refused with code "internal".
    gauge.failures.insert(QStringLiteral("info"), QStringLiteral("internal"));

    const DeviceError error = failureOf<DeviceError>(clock, detectProtocol(transport, clock));

    QCOMPARE(error.code(), QStringLiteral("internal"));
    // The refused info request ends detection with the gauge's DeviceError and closes the
    // transport, although a protocol had been found.
    QVERIFY(!transport->isOpen());
}

QTEST_GUILESS_MAIN(TestProtocolDetection)
#include "tst_protocoldetection.moc"
