// SPDX-License-Identifier: MIT
#include "cliv1client.h"
#include "firmwareerror.h"
#include "fwudimage.h"
#include "legacyclientadapter.h"
#include "linkerrors.h"
#include "scriptedtransport.h"
#include "versioncompare.h"
#include "virtualclock.h"

#include <QTest>

namespace {

// What the gauge answers, by the exact bytes written: one reply per call in turn,
// the last one repeating; an empty reply is silence.
using Script = QMap<QByteArray, QByteArrayList>;

// A gauge in application mode that answers each identification command, the listen start and stop,
// and the echo restore with a single CRLF-terminated line.
Script appGauge()
{
    return {
        {"version\n", {"Qor VgCli v1.1\r\n"}},
        {"echo off\n", {"echo disabled\r\n"}},
        {"get_device\n", {"VG-100\r\n"}},
        {"get_serial_id\n", {"01234\r\n"}},
        {"fw_version\n", {"1.2.3\r\n"}},
        {"listen on\n", {"start\r\n"}},
        {"x\n", {"listen off\r\n"}},
        {"echo on\n", {"echo enabled\r\n"}},
    };
}

// The commands connect sends to an application-mode gauge, in order, when every answer arrives at
// once.
const QByteArrayList kAppIdentification{"version\n", "echo off\n", "get_device\n", "get_serial_id\n", "fw_version\n"};

// The identity expected from appGauge(). The CLI version comes from the "v1.1" banner, and the
// device, serial and firmware fields come from the replies.
DeviceIdentity appIdentity(const QString &cliVersion = QStringLiteral("1.1"))
{
    DeviceIdentity identity;
    identity.mode = QStringLiteral("app");
    identity.protocol = 1;
    identity.cliVersion = cliVersion;
    identity.device = QStringLiteral("VG-100");
    identity.serialId = QStringLiteral("01234");
    identity.fwVersion = QStringLiteral("1.2.3");
    return identity;
}

// A bootloader identity holds only what the bootloader was asked for, so device and hardware
// version stay empty when they were not queried or not answered.
DeviceIdentity bootIdentity(const QString &bootVersion, const QString &device = {}, const QString &hwVersion = {})
{
    DeviceIdentity identity;
    identity.mode = QStringLiteral("bootloader");
    identity.protocol = 1;
    identity.bootVersion = bootVersion;
    identity.device = device;
    identity.hwVersion = hwVersion;
    return identity;
}

// A gauge played from a script over a ScriptedTransport. With echo, it repeats
// every command line until the echo is switched off.
class FakeGauge
{
public:
    // The write hook is installed here, so every write the client makes is answered from inside
    // that hook.
    explicit FakeGauge(Script script, bool echo = false)
        : m_script(std::move(script))
        , m_echo(echo)
    {
        transport->onWrite = [this](const QByteArray &bytes) { answer(bytes); };
    }

    QByteArrayList written() const { return transport->writes(); }

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();

private:
    void answer(const QByteArray &bytes)
    {
        // The echo goes out before the scripted answer. The flag clears only after this check, so
        // "echo off" itself is still echoed.
        if (m_echo)
            transport->reply(bytes.trimmed() + "\r\n");
        if (bytes == "echo off\n")
            m_echo = false;
        // operator[] inserts an empty list for an unscripted command, which then gets no answer.
        // With more than one reply the first is used up, and the last one stays to repeat.
        QByteArrayList &replies = m_script[bytes];
        if (replies.isEmpty())
            return;
        const QByteArray reply = replies.size() > 1 ? replies.takeFirst() : replies.first();
        if (!reply.isEmpty())
            transport->reply(reply);
    }

    Script m_script;
    bool m_echo;
};

// The error the task fails with, or nothing when it succeeds or fails otherwise.
template<typename Error, typename T>
std::optional<Error> failureOf(VirtualClock &clock, QCoro::Task<T> task)
{
    // Only Error is caught. Success gives nullopt, and an exception of another type leaves
    // failureOf and fails the test.
    try {
        clock.run(std::move(task));
    } catch (const Error &e) {
        return e;
    }
    return std::nullopt;
}

// One progress report, as a phase name and bytes sent. The total is checked separately.
struct Progress
{
    QString phase;
    qint64 sent;
    friend bool operator==(const Progress &, const Progress &) = default;
};

// QTest calls this toString overload to print both sides when a QCOMPARE fails.
char *toString(const Progress &p)
{
    return QTest::toString(QStringLiteral("%1 %2").arg(p.phase).arg(p.sent));
}

} // namespace

// Registers Script so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Script)

char *toString(const DeviceIdentity &id)
{
    return QTest::toString(QStringLiteral("%1 p%2 cli=%3 boot=%4 dev=%5 hw=%6 sn=%7 fw=%8")
                               .arg(id.mode)
                               .arg(id.protocol)
                               .arg(id.cliVersion, id.bootVersion, id.device, id.hwVersion, id.serialId, id.fwVersion));
}

class TestCliV1Client : public QObject
{
    Q_OBJECT

    // A client connected to an application-mode gauge, with its writes cleared.
    std::shared_ptr<CliV1Client> connected(VirtualClock &clock, FakeGauge &gauge)
    {
        // connect runs fully on the clock and the writes are then cleared, so later checks see
        // only the commands of the step under test.
        auto client = std::make_shared<CliV1Client>(gauge.transport, clock);
        clock.run(client->connect());
        gauge.transport->clearWrites();
        return client;
    }

private slots:
    void identifies_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("echo");
        QTest::addColumn<QByteArrayList>("commands");
        QTest::addColumn<DeviceIdentity>("identity");
        QTest::addColumn<qint64>("elapsed");

        // With every answer prompt, identification takes no virtual time.
        QTest::newRow("application") << appGauge() << false << kAppIdentification << appIdentity() << 0LL;
        // With echo on, each command comes back before its answer until "echo off". The identity
        // is unchanged, so echoed lines are never taken as answers.
        QTest::newRow("echo of every command dropped") << appGauge() << true << kAppIdentification << appIdentity() << 0LL;

        Script spaced = appGauge();
        spaced["version\n"] = {"Qor VgCli v. 1.1\r\n"};
        QTest::newRow("banner with full stop and space") << spaced << false << kAppIdentification << appIdentity() << 0LL;

        Script late = appGauge();
        // The first "version" meets silence, so the client waits and asks again, and that wait is
        // the 1500 ms.
        late["version\n"] = {"", "Qor VgCli v1.1\r\n"};
        QByteArrayList twice = kAppIdentification;
        twice.prepend("version\n");
        QTest::newRow("first version unanswered") << late << false << twice << appIdentity() << 1500LL;

        Script stray = appGauge();
        // The banner follows a reading and a no-contact line, as from a gauge left listening. The
        // client then sends "x" after "echo off" to stop it, and neither stray line counts as a
        // reading.
        stray["version\n"] = {"c 1234\r\nnc\r\nQor VgCli v1.1\r\n"};
        QTest::newRow("left listening: x after echo off")
            << stray << false
            << QByteArrayList{"version\n", "echo off\n", "x\n", "get_device\n", "get_serial_id\n", "fw_version\n"}
            << appIdentity() << 0LL;

        Script strayUnanswered = stray;
        // With "x" unanswered, its 1000 ms wait runs out and identification goes on.
        strayUnanswered["x\n"] = {""};
        QTest::newRow("stray x unanswered is ignored")
            << strayUnanswered << false
            << QByteArrayList{"version\n", "echo off\n", "x\n", "get_device\n", "get_serial_id\n", "fw_version\n"}
            << appIdentity() << 1000LL;

        Script reading = appGauge();
        // A reading line before "VG-100" is skipped rather than taken as the model.
        reading["get_device\n"] = {"c 55\r\nVG-100\r\n"};
        QTest::newRow("reading while get_device waits is not the model")
            << reading << false << kAppIdentification << appIdentity() << 0LL;

        Script trailing = appGauge();
        // A line after an answer in the same chunk is discarded, so "VG-999 leftover" does not
        // answer get_device.
        trailing["echo off\n"] = {"echo disabled\r\nVG-999 leftover\r\n"};
        QTest::newRow("line after an answer in its chunk answers nothing later")
            << trailing << false << kAppIdentification << appIdentity() << 0LL;

        Script boot23{{"version\n", {"bootloader v2.3\r\n"}}, {"get_device\n", {"VG-100\r\n"}}};
        // A 2.3 bootloader is asked nothing after "version". From 2.4 on it is also asked
        // get_device and hw_version.
        QTest::newRow("bootloader 2.3") << boot23 << false << QByteArrayList{"version\n"} << bootIdentity("2.3") << 0LL;

        Script boot24{{"version\n", {"bootloader v2.4\r\n"}},
                      {"get_device\n", {"VG-100\r\n"}},
                      {"hw_version\n", {"3.1\r\n"}}};
        QTest::newRow("bootloader 2.4")
            << boot24 << false << QByteArrayList{"version\n", "get_device\n", "hw_version\n"}
            << bootIdentity("2.4", "VG-100", "3.1") << 0LL;

        Script boot210Silent{{"version\n", {"bootloader v.2.10\r\n"}}};
        // "v.2.10" compares as 2.10, above 2.4, so both queries are sent. Their silence accounts
        // for the 2000 ms, and the identity keeps those fields empty.
        QTest::newRow("bootloader 2.10 silent")
            << boot210Silent << false << QByteArrayList{"version\n", "get_device\n", "hw_version\n"}
            << bootIdentity("2.10") << 2000LL;
    }

    void identifies()
    {
        QFETCH(Script, script);
        QFETCH(bool, echo);
        QFETCH(QByteArrayList, commands);
        QFETCH(DeviceIdentity, identity);
        QFETCH(qint64, elapsed);

        VirtualClock clock;
        FakeGauge gauge(script, echo);
        auto client = std::make_shared<CliV1Client>(gauge.transport, clock);
        int readings = 0;
        // No reading may reach a listener during identification, even though reading lines pass by
        // in some rows.
        client->onListen([&](const LiveEvent &) { ++readings; });

        QCOMPARE(clock.run(client->connect()), identity);
        QCOMPARE(gauge.written(), commands);
        QCOMPARE(clock.now(), elapsed);
        QCOMPARE(client->identity(), identity);
        QVERIFY(client->isConnected());
        QCOMPARE(readings, 0);
        // connect opens the transport exactly once.
        QCOMPARE(gauge.transport->openCount(), 1);
    }

    void openedTransportIsNotOpenedAgain()
    {
        VirtualClock clock;
        FakeGauge gauge(appGauge());
        clock.run(gauge.transport->open());
        // The transport is already open before connect, and connect must not open it again.
        auto client = std::make_shared<CliV1Client>(gauge.transport, clock, CliV1Options{2000, true});
        clock.run(client->connect());
        QCOMPARE(gauge.transport->openCount(), 1);
    }

    void failedIdentificationClosesWithoutRestore_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArrayList>("commands");
        QTest::addColumn<qint64>("elapsed");

        // Silence to "version" gives UnknownDeviceError after two tries and 3000 ms.
        QTest::newRow("nothing answers version")
            << Script{} << UnknownDeviceError().message() << QByteArrayList{"version\n", "version\n"} << 3000LL;
        Script noEcho = appGauge();
        noEcho.remove("echo off\n");
        // An unanswered "echo off" fails with a timeout naming that command once its wait ends at
        // 2000 ms.
        QTest::newRow("echo off unanswered") << noEcho << TimeoutError("echo off").message()
                                             << QByteArrayList{"version\n", "echo off\n"} << 2000LL;
        Script badSerial = appGauge();
        // Serials of four and six digits are both ignored like silence, so get_serial_id times
        // out.
        badSerial["get_serial_id\n"] = {"1234\r\n123456\r\n"};
        QTest::newRow("serial id of the wrong shape")
            << badSerial << TimeoutError("get_serial_id").message()
            << QByteArrayList{"version\n", "echo off\n", "get_device\n", "get_serial_id\n"} << 2000LL;
    }

    void failedIdentificationClosesWithoutRestore()
    {
        QFETCH(Script, script);
        QFETCH(QString, error);
        QFETCH(QByteArrayList, commands);
        QFETCH(qint64, elapsed);

        VirtualClock clock;
        FakeGauge gauge(script);
        auto client = std::make_shared<CliV1Client>(gauge.transport, clock);
        QList<CloseReason> notices;
        client->onDisconnect([&](const CloseReason &reason) { notices.append(reason); });

        const auto failure = failureOf<AppError>(clock, client->connect());
        QVERIFY(failure);
        QCOMPARE(failure->message(), error);
        QCOMPARE(gauge.written(), commands); // no "echo on"
        QCOMPARE(clock.now(), elapsed);
        // A failed connect closes the transport and sends one close notice with no reason.
        QVERIFY(!gauge.transport->isOpen());
        QVERIFY(!client->isConnected());
        QCOMPARE(notices, QList<CloseReason>{std::nullopt});
    }

    void openFailureRejectsConnect()
    {
        VirtualClock clock;
        FakeGauge gauge(appGauge());
        // An open error comes back as an AppError with the transport's text, and nothing is
        // written.
        gauge.transport->openError = QStringLiteral("/dev/ttyACM0: Permission denied");
        auto client = std::make_shared<CliV1Client>(gauge.transport, clock);
        const auto failure = failureOf<AppError>(clock, client->connect());
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("/dev/ttyACM0: Permission denied"));
        QVERIFY(gauge.written().isEmpty());
        QVERIFY(!client->isConnected());
    }

    void readingsFlowOnlyWhileListening()
    {
        VirtualClock clock;
        Script script = appGauge();
        // A reading in the same chunk as "start" already counts.
        script["listen on\n"] = {"start\r\nc 777\r\n"};
        FakeGauge gauge(script);
        auto client = connected(clock, gauge);
        QList<LiveEvent> readings;
        client->onListen([&](const LiveEvent &e) { readings.append(e); });

        // The second listenStart happens while already listening and writes nothing.
        clock.run(client->listenStart());
        QVERIFY(client->listening());
        clock.run(client->listenStart()); // already listening: nothing sent
        // Lines end at CR, LF or CRLF. Only "c 1234" and "nc" become events; "c -5", "c12", "C 5"
        // and "c 12 " are dropped.
        gauge.transport->feed("c 1234\r\nnc\nc -5\rc12\r\nC 5\r\nc 12 \r\n");
        clock.run(client->listenStop());
        // After listenStop, readings are no longer delivered.
        gauge.transport->feed("c 99\r\n");

        const QList<LiveEvent> expected{{LiveEvent::Kind::Value, 777, {}, {}},
                                        {LiveEvent::Kind::Value, 1234, {}, {}},
                                        {LiveEvent::Kind::NoContact, 0, {}, {}}};
        QCOMPARE(readings, expected);
        QCOMPARE(gauge.written(), (QByteArrayList{"listen on\n", "x\n"}));
        QVERIFY(!client->listening());
    }

    void listenStopTimeoutStillClearsListening()
    {
        VirtualClock clock;
        Script script = appGauge();
        // With "x" unanswered, listenStop times out at 2000 ms naming "x", yet listening is
        // cleared and the connection stays up.
        script.remove("x\n");
        FakeGauge gauge(script);
        auto client = connected(clock, gauge);
        clock.run(client->listenStart());

        const auto failure = failureOf<TimeoutError>(clock, client->listenStop());
        QVERIFY(failure);
        QCOMPARE(failure->command(), QStringLiteral("x"));
        QCOMPARE(clock.now(), 2000);
        QVERIFY(!client->listening());
        QVERIFY(client->isConnected());
        // A late answer is dropped; later requests still run.
        gauge.transport->feed("listen off\r\n");
        clock.run(client->listenStart());
        QVERIFY(client->listening());
    }

    void disconnectRestoresTheGauge_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<qint64>("elapsed");
        QTest::newRow("answering") << false << 0LL;
        // A gauge that stays silent to "echo on" is given 1000 ms before the transport closes
        // anyway.
        QTest::newRow("silent: closes after 1000 ms") << true << 1000LL;
    }

    void disconnectRestoresTheGauge()
    {
        QFETCH(bool, silent);
        QFETCH(qint64, elapsed);

        VirtualClock clock;
        Script script = appGauge();
        if (silent)
            script.remove("echo on\n");
        FakeGauge gauge(script);
        auto client = connected(clock, gauge);
        clock.run(client->listenStart());
        QList<CloseReason> notices;
        client->onDisconnect([&](const CloseReason &reason) { notices.append(reason); });
        const qint64 start = clock.now();

        clock.run(client->disconnect());
        // disconnect stops listening with "x", restores echo, then closes and sends one notice
        // with no reason.
        QCOMPARE(gauge.written(), (QByteArrayList{"listen on\n", "x\n", "echo on\n"}));
        QCOMPARE(clock.now() - start, elapsed);
        QVERIFY(!gauge.transport->isOpen());
        QVERIFY(!client->isConnected());
        QVERIFY(!client->listening());
        QCOMPARE(notices, QList<CloseReason>{std::nullopt});

        clock.run(client->disconnect()); // not connected: nothing
        QCOMPARE(notices.size(), 1);
    }

    void requestsAfterTheEndFail()
    {
        VirtualClock clock;
        FakeGauge gauge(appGauge());
        auto client = connected(clock, gauge);
        // disconnect(false) closes without sending the restore commands.
        clock.run(client->disconnect(false));
        QVERIFY(gauge.written().isEmpty()); // no restore

        // Once disconnected, each request fails with DisconnectedError before writing anything.
        QVERIFY(failureOf<DisconnectedError>(clock, client->listenStart()));
        QVERIFY(failureOf<DisconnectedError>(clock, client->setDateTime(QDateTime::currentDateTime())));
        QVERIFY(failureOf<DisconnectedError>(clock, client->reboot()));
        QVERIFY(gauge.written().isEmpty());
    }

    void transportLossFailsTheWaiter()
    {
        VirtualClock clock;
        Script script = appGauge();
        script.remove("listen on\n");
        FakeGauge gauge(script);
        auto client = connected(clock, gauge);
        QList<CloseReason> notices;
        client->onDisconnect([&](const CloseReason &reason) { notices.append(reason); });

        // listenStart waits for an answer that never comes, and setDateTime is queued behind it.
        // Dropping the transport at 500 ms fails both with the drop text as cause, without waiting
        // out any time limit, and only "listen on" was ever written.
        auto waiting = client->listenStart();
        auto queued = client->setDateTime(QDateTime::currentDateTime());
        clock.advance(500);
        gauge.transport->drop(QStringLiteral("Пристрій відключено"));

        const auto failure = failureOf<DisconnectedError>(clock, std::move(waiting));
        QVERIFY(failure);
        QCOMPARE(failure->cause(), CloseReason(QStringLiteral("Пристрій відключено")));
        QVERIFY(failureOf<DisconnectedError>(clock, std::move(queued)));
        QCOMPARE(clock.now(), 500); // no time limit was waited for
        QCOMPARE(notices, QList<CloseReason>{QStringLiteral("Пристрій відключено")});
        QVERIFY(!client->isConnected());
        QCOMPARE(gauge.written(), QByteArrayList{"listen on\n"});
    }

    void lossWithoutErrorIsReportedAsDisconnected()
    {
        VirtualClock clock;
        FakeGauge gauge(appGauge());
        auto client = connected(clock, gauge);
        QList<CloseReason> notices;
        client->onDisconnect([&](const CloseReason &reason) { notices.append(reason); });
        // A close made under the client, not by it, is reported with DisconnectedError's message
        // as the reason.
        clock.run(gauge.transport->close()); // closed under the client, not by it
        QCOMPARE(notices, QList<CloseReason>{DisconnectedError().message()});
    }

    void writeFailureFailsOnlyThatRequest()
    {
        VirtualClock clock;
        FakeGauge gauge(appGauge());
        auto client = connected(clock, gauge);
        // A write error fails only the request that wrote, at once and with no wait. The next
        // request works once the error is cleared.
        gauge.transport->writeError = QStringLiteral("Порт закрито");
        const auto failure = failureOf<TransportError>(clock, client->listenStart());
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("Порт закрито"));
        QCOMPARE(clock.now(), 0);

        gauge.transport->writeError.reset();
        clock.run(client->listenStart());
        QVERIFY(client->listening());
    }

    void setDateTime_data()
    {
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<QByteArrayList>("commands");
        // Dates go out as day.month.year and times as hour:minute:second, each part zero-padded to
        // two digits. The year keeps only its last two digits, so 2000 gives 00 and 2099 gives 99.
        QTest::newRow("leading zeros") << QDateTime(QDate(2025, 3, 5), QTime(9, 7, 3))
                                       << QByteArrayList{"set_date 05.03.25\n", "set_time 09:07:03\n"};
        QTest::newRow("last second of 2099") << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59))
                                             << QByteArrayList{"set_date 31.12.99\n", "set_time 23:59:59\n"};
        QTest::newRow("year 2000") << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0))
                                   << QByteArrayList{"set_date 01.01.00\n", "set_time 00:00:00\n"};
    }

    void setDateTime()
    {
        QFETCH(QDateTime, local);
        QFETCH(QByteArrayList, commands);

        VirtualClock clock;
        Script script = appGauge();
        for (const QByteArray &command : commands)
            script[command] = {"success\r\n"};
        FakeGauge gauge(script);
        auto client = connected(clock, gauge);
        clock.run(client->setDateTime(local));
        QCOMPARE(gauge.written(), commands);
    }

    void firmwareWireForm()
    {
        VirtualClock clock;
        Script script = appGauge();
        script["fwud_erase\n"] = {"success\r\n"};
        script["fwud_prog\n"] = {"ready\r\n"};
        // The end of data is a bare "x" with no newline, which is a different script key from
        // "x\n".
        script["x"] = {"ok\r\n"};
        FakeGauge gauge(script);
        auto client = connected(clock, gauge);
        clock.run(client->listenStart());
        gauge.transport->clearWrites();

        // A 2500-byte image of hex lines is sent after fwud_prog in 1024-byte pieces: 1024, 1024
        // and the remaining 452.
        QByteArray image;
        while (image.size() < 2500)
            image += "0123456789abcdefABCDEF\r\n";
        image.truncate(2500);
        QList<Progress> progress;
        qint64 reportedTotal = 0;
        FirmwareUploadOptions options;
        options.onProgress = [&](const QString &phase, qint64 sent, qint64 total) {
            progress.append({phase, sent});
            reportedTotal = total;
        };
        clock.run(client->firmwareUpload(image, options));

        // Listening was started, so the upload first stops it with "x\n". Then come erase,
        // prepare, the data pieces and the bare "x".
        const QByteArrayList expected{"x\n",
                                      "fwud_erase\n",
                                      "fwud_prog\n",
                                      image.first(1024),
                                      image.sliced(1024, 1024),
                                      image.sliced(2048),
                                      "x"};
        QCOMPARE(gauge.written(), expected);
        // Erase and prepare report 0, each piece reports the running total, and finish reports
        // 2500. The total passed is the image size.
        const QList<Progress> phases{{"erase", 0},     {"prepare", 0},     {"upload", 1024},
                                     {"upload", 2048}, {"upload", 2500},   {"finish", 2500}};
        QCOMPARE(progress, phases);
        QCOMPARE(reportedTotal, 2500);
        // Once an upload has run, the client is no longer listening.
        QVERIFY(!client->listening());
    }

    void firmwareTimeLimits_data()
    {
        QTest::addColumn<QByteArray>("silent");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("elapsed");
        // Erase waits up to 90000 ms, fwud_prog 5000 ms, and the closing bare "x", reported as
        // "raw", 30000 ms. Earlier steps answer at once, so each elapsed value is that step's own
        // limit.
        QTest::newRow("erase") << QByteArray("fwud_erase\n") << "fwud_erase" << 90000LL;
        QTest::newRow("prog") << QByteArray("fwud_prog\n") << "fwud_prog" << 5000LL;
        QTest::newRow("end of data") << QByteArray("x") << "raw" << 30000LL;
    }

    void firmwareTimeLimits()
    {
        QFETCH(QByteArray, silent);
        QFETCH(QString, label);
        QFETCH(qint64, elapsed);

        VirtualClock clock;
        Script script = appGauge();
        script["fwud_erase\n"] = {"success\r\n"};
        script["fwud_prog\n"] = {"ready\r\n"};
        script["x"] = {"ok\r\n"};
        script.remove(silent);
        FakeGauge gauge(script);
        auto client = connected(clock, gauge);

        const auto failure = failureOf<TimeoutError>(clock, client->firmwareUpload("0A1B\r\n", {}));
        QVERIFY(failure);
        QCOMPARE(failure->command(), label);
        QCOMPARE(clock.now(), elapsed);
    }

    void cancelledFirmwareEndsStreamAndErasesAgain()
    {
        VirtualClock clock;
        Script script = appGauge();
        // The first erase is answered, the second gets silence.
        script["fwud_erase\n"] = {"success\r\n", ""}; // the second erase goes unanswered
        script["fwud_prog\n"] = {"ready\r\n"};
        script["x"] = {"ok\r\n"};
        FakeGauge gauge(script);
        auto client = connected(clock, gauge);

        const QByteArray image(3000, 'A');
        FirmwareUploadOptions options;
        // Cancels through options.cancel on the first upload report, so exactly one 1024-byte
        // piece goes out before the cancel takes effect.
        options.onProgress = [cancel = options.cancel](const QString &phase, qint64, qint64) mutable {
            if (phase == QLatin1String("upload"))
                cancel.cancel();
        };
        const auto failure = failureOf<AppError>(clock, client->firmwareUpload(image, options));
        QVERIFY(failure);
        QVERIFY(!failure->message().isEmpty());
        // After the cancel, the client ends the stream with a bare "x" and erases again. That
        // erase's 90000 ms wait runs out, but the upload fails with its own non-empty error and
        // the connection stays up.
        QCOMPARE(gauge.written(),
                 (QByteArrayList{"fwud_erase\n", "fwud_prog\n", image.first(1024), "x", "fwud_erase\n"}));
        QCOMPARE(clock.now(), 90000); // the unanswered erase was waited for, then ignored
        QVERIFY(client->isConnected());
    }

    void invalidImageIsRefusedBeforeSending()
    {
        VirtualClock clock;
        FakeGauge gauge(appGauge());
        auto client = connected(clock, gauge);
        // "0A 1B" contains a space, so the upload fails with reason "not_image" before any write.
        const auto failure = failureOf<FirmwareError>(clock, client->firmwareUpload("0A 1B", {}));
        QVERIFY(failure);
        QCOMPARE(failure->reason(), QStringLiteral("not_image"));
        QVERIFY(gauge.written().isEmpty());
    }

    void fwudContentCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<FwudProblem>>("problem");
        // Input made only of line breaks counts as Empty. Any character other than a hex digit
        // (either case), CR or LF is BadChar.
        QTest::newRow("empty") << QByteArray() << std::optional(FwudProblem::Empty);
        QTest::newRow("line breaks only") << QByteArray("\r\n\n") << std::optional(FwudProblem::Empty);
        QTest::newRow("single space") << QByteArray(" ") << std::optional(FwudProblem::BadChar);
        QTest::newRow("letter past F") << QByteArray("0A1G") << std::optional(FwudProblem::BadChar);
        QTest::newRow("hex with CR LF") << QByteArray("09afAF\r\n\n") << std::optional<FwudProblem>();
    }

    void fwudContentCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<FwudProblem>, problem);
        QCOMPARE(isFwudImage(bytes), problem);
    }

    void rebootWritesWithoutWaiting()
    {
        VirtualClock clock;
        FakeGauge gauge(appGauge());
        auto client = connected(clock, gauge);
        clock.run(client->reboot());
        // reboot writes its command and returns without waiting for an answer.
        QCOMPARE(gauge.written(), QByteArrayList{"reboot\n"});
        QCOMPARE(clock.now(), 0);
    }

    void adapterSpeaksTheDeviceClientShape()
    {
        VirtualClock clock;
        FakeGauge gauge(appGauge());
        auto client = connected(clock, gauge);
        // The adapter wraps a protocol-1 client. liveStart gives no parameters, live events come
        // from the client's readings, and disconnect goes through the client.
        LegacyClientAdapter adapter(client);
        QList<LiveEvent> events;
        adapter.onLive([&](const LiveEvent &e) { events.append(e); });

        QCOMPARE(adapter.protocol(), 1);
        QCOMPARE(adapter.identity(), appIdentity());
        QCOMPARE(clock.run(adapter.liveStart()), std::optional<LiveParams>());
        QVERIFY(adapter.listening());
        gauge.transport->feed("c 7\r\n");
        QCOMPARE(events, (QList<LiveEvent>{{LiveEvent::Kind::Value, 7, {}, {}}}));
        clock.run(adapter.disconnect());
        QVERIFY(!adapter.isConnected());
    }

    void versionAtLeast_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("atLeast");
        // Parts compare numerically from left to right, and a missing part counts as 0. A part
        // that is not a number makes the result false only if the comparison reaches it, so "3.x"
        // is settled by 3 > 2 first.
        QTest::newRow("equal") << "2.4" << "2.4" << true;
        QTest::newRow("extra zero") << "2.4.0" << "2.4" << true;
        QTest::newRow("numeric, not text") << "2.10" << "2.4" << true;
        QTest::newRow("missing part is 0") << "3" << "2.4" << true;
        QTest::newRow("older") << "2.3.9" << "2.4" << false;
        QTest::newRow("not a number where reached") << "2.x" << "2.4" << false;
        QTest::newRow("not a number never reached") << "3.x" << "2.4" << true;
    }

    void versionAtLeast()
    {
        QFETCH(QString, version);
        QFETCH(QString, minimum);
        QFETCH(bool, atLeast);
        QCOMPARE(::versionAtLeast(version, minimum), atLeast);
    }
};

QTEST_GUILESS_MAIN(TestCliV1Client)
#include "tst_cliv1client.moc"
