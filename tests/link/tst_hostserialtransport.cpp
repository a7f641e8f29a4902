// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "cliv1client.h"
#include "eventchannel.h"
#include "hostcommands.h"
#include "hosterror.h"
#include "hostserialtransport.h"
#include "linkerrors.h"
#include "pseudoterminal.h"
#include "serialcommands.h"
#include "serialstate.h"

#include <QMutex>
#include <QTest>
#include <atomic>
#include <thread>

namespace {

// Two roles: the fake `serial_write` throws this text for "bad", and the transport reports it for
// writes on a closed port.
const QString kPortClosed = QStringLiteral("Порт закрито");

// serial_* commands played by the test: they record their calls, and the test
// posts the port's messages on the channel the transport passed.
class FakeSerialHost
{
public:
    FakeSerialHost()
    {
        commands.add(QStringLiteral("serial_open"), Runs::AtOnce,
                     {{"path", ArgType::String}, {"baudRate", ArgType::UInt32}, {"onEvent", ArgType::Channel}},
                     [this](const CommandArgs &args) {
                         // A refused open throws before anything is recorded, so `calls` and
                         // `channel` stay empty.
                         if (!openError.isEmpty())
                             throw HostError(openError);
                         calls.append(QStringLiteral("open %1 %2").arg(args.string("path")).arg(args.u32("baudRate")));
                         // Keeps the channel the transport passed, so `post` can deliver port
                         // messages to it.
                         channel = args.channel("onEvent");
                         // The port id the transport has to echo back: writes appear as "7:…" and
                         // close as "close 7".
                         return QVariant(7);
                     });
        // On the worker pool, as a slow port would be: only the transport's chain keeps the order.
        commands.add(QStringLiteral("serial_write"), Runs::Task, {{"id", ArgType::UInt32}, {"data", ArgType::Bytes}},
                     [this](const CommandArgs &args) {
                         // This command runs on the worker pool. "slow" sleeps 30 ms, so a later
                         // write could finish first if the transport sent it without waiting for
                         // the earlier one.
                         const QByteArray data = args.bytes("data");
                         if (data == "slow")
                             QThread::msleep(30);
                         // Writes run on worker threads while the test reads through
                         // `writtenSoFar`, so `written` is only touched under `m_lock`.
                         const QMutexLocker locker(&m_lock);
                         written.append(QStringLiteral("%1:%2").arg(args.u32("id")).arg(QString::fromLatin1(data)));
                         // "bad" is recorded before the throw, so the written list shows it was
                         // sent in its turn even though it failed.
                         if (data == "bad")
                             throw HostError(kPortClosed);
                         return QVariant();
                     });
        commands.add(QStringLiteral("serial_close"), Runs::AtOnce, {{"id", ArgType::UInt32}},
                     [this](const CommandArgs &args) {
                         calls.append(QStringLiteral("close %1").arg(args.u32("id")));
                         return QVariant();
                     });
    }

    // A failed post is recorded as a test failure, but `QVERIFY` returns only from `post`, so the
    // calling test carries on.
    void post(const QVariantMap &message) const { QVERIFY(EventChannel::post(channel, message)); }

    QStringList writtenSoFar()
    {
        // Returns a copy taken under the lock, so the caller never reads the list while a worker
        // appends to it.
        const QMutexLocker locker(&m_lock);
        return written;
    }

    HostCommands commands;
    QString openError;
    QStringList calls;
    QString channel;

private:
    // Guards only `written`. `calls` and `channel` are changed only by the commands that run at
    // once.
    QMutex m_lock;
    QStringList written;
};

// The data may be raw bytes, a list of byte values or a base64 string; the transport has to accept
// all three.
QVariantMap dataMessage(const QVariant &data)
{
    return {{"event", "data"}, {"data", data}};
}

QVariantMap closedMessage(const QVariant &error)
{
    // The error sits inside the nested data map; a null or empty error there means no error.
    return {{"event", "closed"}, {"data", QVariantMap{{"error", error}}}};
}

struct Recorded
{
    QByteArray data;
    QList<CloseReason> closes;
};

// Both listeners capture `recorded` by reference, so `recorded` has to outlive any delivery. The
// values `onData` and `onClose` return are not kept.
std::shared_ptr<HostSerialTransport> transportOn(HostCommands &commands, Recorded &recorded,
                                                 const QString &path = QStringLiteral("/dev/ttyACM0"))
{
    // Only the path is set; the tests expect the transport's label to equal it.
    PortRecord record;
    record.path = path;
    auto transport = std::make_shared<HostSerialTransport>(commands, record);
    transport->onData([&recorded](const QByteArray &bytes) { recorded.data += bytes; });
    transport->onClose([&recorded](const CloseReason &reason) { recorded.closes.append(reason); });
    return transport;
}

std::optional<QString> failureText(QCoro::Task<> task)
{
    try {
        // Lets `AppError` and its subclasses become their message text; any other exception still
        // fails the test.
        awaitTask(std::move(task));
    } catch (const AppError &e) {
        return e.message();
    }
    return std::nullopt;
}

// A protocol v1 gauge on the master side of a pseudo-terminal: it answers each
// command line from its table and keeps every line it received.
class V1Peer
{
public:
    V1Peer(const PseudoTerminal &pty, QMap<QByteArray, QByteArray> answers)
        : m_pty(pty)
        , m_answers(std::move(answers))
        , m_thread([this] { run(); })
    {
    }

    // Makes the thread stop and be joined even when a test leaves early through a failed check.
    ~V1Peer() { stop(); }

    void stop()
    {
        m_stop = true;
        // The `joinable` check lets `stop()` run twice (once from the test, once from the
        // destructor) without a second join.
        if (m_thread.joinable())
            m_thread.join();
    }

    QByteArrayList lines()
    {
        const QMutexLocker locker(&m_lock);
        return m_lines;
    }

private:
    void run()
    {
        QByteArray pending;
        while (!m_stop) {
            // Each pass appends whatever the read returned and then checks `m_stop` again, so
            // `stop()` takes effect between reads.
            pending += m_pty.read(1, 20);
            qsizetype end;
            // Only complete lines are taken, without their newline; a partial line stays in
            // `pending` until its newline arrives.
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                {
                    const QMutexLocker locker(&m_lock);
                    m_lines.append(line);
                }
                // Each line is recorded, but only lines found in the table get an answer.
                if (m_answers.contains(line))
                    m_pty.write(m_answers.value(line));
            }
        }
    }

    // A reference, so the `PseudoTerminal` must outlive the peer. In the tests it is declared
    // first, so it is destroyed last.
    const PseudoTerminal &m_pty;
    const QMap<QByteArray, QByteArray> m_answers;
    QMutex m_lock;
    QByteArrayList m_lines;
    // Atomic because the test thread sets it while the peer thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class TestHostSerialTransport : public QObject
{
    Q_OBJECT

private slots:
    void openPassesPathBaudRateAndChannel()
    {
        FakeSerialHost host;
        Recorded recorded;
        auto transport = transportOn(host.commands, recorded);
        QCOMPARE(transport->kind(), TransportKind::Usb);
        QCOMPARE(transport->label(), QStringLiteral("/dev/ttyACM0"));
        awaitTask(transport->open());
        // The host receives the path and a baud rate of 115200 from the transport.
        QCOMPARE(host.calls, QStringList{"open /dev/ttyACM0 115200"});
        // The transport has to create the event channel before calling `serial_open`, and keep it
        // alive afterwards.
        QVERIFY(EventChannel::exists(host.channel));
        QVERIFY(transport->isOpen());
    }

    void dataInEveryFormReachesListenersInOrder()
    {
        FakeSerialHost host;
        Recorded recorded;
        auto transport = transportOn(host.commands, recorded);
        awaitTask(transport->open());
        // Delivery goes through the event loop, so `QTRY_COMPARE` waits until the three pieces,
        // joined in posting order, match the expected bytes.
        host.post(dataMessage(QByteArray("ver")));
        host.post(dataMessage(QVariantList{115, 105, 111, 110}));
        host.post(dataMessage(QString::fromLatin1(QByteArray("\r\n\xff").toBase64())));
        QTRY_COMPARE(recorded.data, QByteArray("version\r\n\xff"));
        QVERIFY(recorded.closes.isEmpty());
    }

    void lossIsReportedOnceWithTheHostText_data()
    {
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<CloseReason>("reason");
        QTest::newRow("end of data") << QVariant(QStringLiteral("Пристрій відключено"))
                                     << CloseReason(QStringLiteral("Пристрій відключено"));
        // A null error and an empty error both become an empty `CloseReason`, the same value as a
        // close that was asked for.
        QTest::newRow("null error") << QVariant() << CloseReason();
        QTest::newRow("empty error") << QVariant(QString()) << CloseReason();
    }

    void lossIsReportedOnceWithTheHostText()
    {
        QFETCH(QVariant, error);
        QFETCH(CloseReason, reason);

        FakeSerialHost host;
        Recorded recorded;
        auto transport = transportOn(host.commands, recorded);
        awaitTask(transport->open());
        host.post(closedMessage(error));
        // The second closed message comes after the transport is already closed and must not cause
        // a second report.
        host.post(closedMessage(QStringLiteral("again")));
        QTRY_COMPARE(recorded.closes.size(), 1);
        QCOMPARE(recorded.closes.first(), reason);
        QVERIFY(!transport->isOpen());
        QCOMPARE(failureText(transport->write("late")), kPortClosed);
        awaitTask(transport->close()); // closed already: no serial_close
        // The only call is the open; closing a transport the host already lost does not call
        // `serial_close`.
        QCOMPARE(host.calls.size(), 1);
        QCOMPARE(recorded.closes.size(), 1);
    }

    void closeRacingTheHostLossNotifiesOnce()
    {
        FakeSerialHost host;
        Recorded recorded;
        auto transport = transportOn(host.commands, recorded);
        awaitTask(transport->open());
        host.post(closedMessage(QStringLiteral("Пристрій відключено"))); // delivered after close() ran
        host.post(dataMessage(QByteArray("stale")));
        awaitTask(transport->close());
        // Closing sends `serial_close` with the id 7 that the open returned.
        QCOMPARE(host.calls, (QStringList{"open /dev/ttyACM0 115200", "close 7"}));
        // Gives the queued loss and data messages a chance to arrive. The only report must still
        // be the requested close, and the stale data must be dropped.
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QCOMPARE(recorded.closes, QList<CloseReason>{std::nullopt});
        QVERIFY(recorded.data.isEmpty());
    }

    void refusedOpenLeavesTheTransportClosed()
    {
        FakeSerialHost host;
        // The open error's text, including its hint, has to pass through word for word.
        host.openError = QStringLiteral("/dev/ttyACM0: Permission denied (add the user to the dialout group)");
        Recorded recorded;
        auto transport = transportOn(host.commands, recorded);
        QCOMPARE(failureText(transport->open()), host.openError);
        QVERIFY(!transport->isOpen());
        QCOMPARE(failureText(transport->write("x")), kPortClosed);
        QVERIFY(recorded.closes.isEmpty());
    }

    void writesAreChainedAndFailIndividually()
    {
        FakeSerialHost host;
        Recorded recorded;
        auto transport = transportOn(host.commands, recorded);
        awaitTask(transport->open());

        // All three writes are started before any is awaited, so their order depends only on the
        // transport's chaining.
        auto slow = transport->write("slow");
        auto bad = transport->write("bad");
        auto fast = transport->write("fast");
        QCOMPARE(failureText(std::move(slow)), std::nullopt);
        // Caught as `TransportError`, not as the host's `HostError`: the transport rethrows the
        // failure under its own type and keeps the text.
        const auto badFailure = [&]() -> std::optional<QString> {
            try {
                awaitTask(std::move(bad));
            } catch (const TransportError &e) {
                return e.message();
            }
            return std::nullopt;
        }();
        QCOMPARE(badFailure, kPortClosed);
        // "fast" still succeeds after "bad" failed, so one failure does not break the chain, and
        // the host saw all three in issue order.
        QCOMPARE(failureText(std::move(fast)), std::nullopt);
        QCOMPARE(host.writtenSoFar(), (QStringList{"7:slow", "7:bad", "7:fast"}));
    }

    // The real serial commands on a pseudo-terminal with a scripted gauge behind it.
    void identifiesAGaugeOverAPseudoTerminal()
    {
        PseudoTerminal pty;
        SerialState state;
        HostCommands commands;
        // Uses the real serial commands over a real pseudo-terminal, not the fake host.
        installSerialCommands(commands, state);
        // Keys are command lines without their newline, as `V1Peer::run` splits them.
        V1Peer peer(pty, {
                             {"version", "\r\nQor VgCli v1.1\r\n"},
                             {"echo off", "echo off\r\necho disabled\r\n"},
                             {"get_device", "VG-100\r\n"},
                             {"get_serial_id", "01234\r\n"},
                             {"fw_version", "1.2.3\r\n"},
                         });
        Recorded recorded;
        auto transport = transportOn(commands, recorded, pty.path());
        // Uses the system clock, because real bytes move through the pseudo-terminal.
        auto client = std::make_shared<CliV1Client>(transport, Clock::system());
        QList<CloseReason> notices;
        client->onDisconnect([&](const CloseReason &reason) { notices.append(reason); });

        const DeviceIdentity identity = awaitTask(client->connect());
        // The mode and CLI version come from the version answer ("v1.1" gives "1.1"); the other
        // fields come from their own commands.
        QCOMPARE(identity.mode, QStringLiteral("app"));
        QCOMPARE(identity.cliVersion, QStringLiteral("1.1"));
        QCOMPARE(identity.device, QStringLiteral("VG-100"));
        QCOMPARE(identity.serialId, QStringLiteral("01234"));
        QCOMPARE(identity.fwVersion, QStringLiteral("1.2.3"));

        // The three pieces add up to one line at the peer, "one two three". That only works if
        // they arrive whole and in order.
        auto one = transport->write("one ");
        auto two = transport->write("two ");
        auto three = transport->write("three\n");
        awaitTask(std::move(one));
        awaitTask(std::move(two));
        awaitTask(std::move(three));
        const QByteArrayList expected{"version", "echo off", "get_device", "get_serial_id", "fw_version", "one two three"};
        QTRY_COMPARE(peer.lines(), expected);
        // Stops the peer thread before the master closes, so it no longer reads from the terminal.
        peer.stop();

        pty.closeMaster();
        // Closing the master acts as a pulled cable. There is exactly one close, it carries a
        // reason text, and the client's disconnect notice carries the same reason.
        QTRY_COMPARE(recorded.closes.size(), 1);
        QVERIFY(recorded.closes.first().has_value());
        QCOMPARE(notices, recorded.closes);
        QVERIFY(!client->isConnected());
        // A later `close()` adds no second report, even after time for stray events.
        awaitTask(transport->close());
        QTest::qWait(50);
        QCOMPARE(recorded.closes.size(), 1);
    }

    // A pulled cable fails the next write as the loss, not as the system's write
    // error, whether the port's reader noticed first or the write itself.
    void writeAfterAPulledCableFailsAsTheLoss_data()
    {
        // How long the port's reader gets to notice the loss before the write is tried.
        QTest::addColumn<int>("readerHeadStartMs");
        QTest::newRow("write at once") << 0;
        QTest::newRow("reader noticed first") << 200;
    }

    void writeAfterAPulledCableFailsAsTheLoss()
    {
        QFETCH(int, readerHeadStartMs);
        PseudoTerminal pty;
        SerialState state;
        HostCommands commands;
        installSerialCommands(commands, state);
        Recorded recorded;
        auto transport = transportOn(commands, recorded, pty.path());
        awaitTask(transport->open());

        pty.closeMaster();
        // The event loop does not run meanwhile, so a loss the reader posted waits undelivered.
        std::this_thread::sleep_for(std::chrono::milliseconds(readerHeadStartMs));
        std::optional<DisconnectedError> loss;
        try {
            // The write has to fail as `DisconnectedError`, whose cause is the same reason the
            // single close report carried.
            awaitTask(transport->write("x"));
        } catch (const DisconnectedError &e) {
            loss = e;
        }
        QVERIFY(loss);
        QVERIFY(loss->cause().has_value());
        QCOMPARE(recorded.closes, QList<CloseReason>{loss->cause()});
        QCOMPARE(failureText(transport->write("y")), kPortClosed);
        // Gives any queued loss message time to be delivered; it must not cause a second report.
        QTest::qWait(100);
        QCOMPARE(recorded.closes.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestHostSerialTransport)
#include "tst_hostserialtransport.moc"
