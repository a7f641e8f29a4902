// SPDX-License-Identifier: MIT
#include "bleprofile.h"
#include "fakeblecentral.h"
#include "hostbletransport.h"
#include "linkerrors.h"
#include "virtualclock.h"

#include <QTest>

namespace {

// The fixture's gauge address; each send and connection check compares against it.
const QString address = QStringLiteral("C8:FD:19:00:00:01");
// The close reason expected when the link drops without being asked to close.
const QString dropped = QStringLiteral("Зв'язок Bluetooth розірвано");
// The error text of any write on a transport that is not open.
const QString portClosed = QStringLiteral("Порт закрито");

// A transport over the scripted central, with its close reports collected.
struct Fixture
{
    // A virtual clock, so `run` and `advance` step through tasks and send delays without real
    // waiting.
    VirtualClock clock;
    // Members start in declaration order: clock, then central, then transport, then the lists,
    // then the listeners. Each member uses only the ones declared above it.
    FakeBleCentral central{clock};
    // The gauge's advertised name, model and serial feed `name()` and `label()`; the last field is
    // not checked by these tests.
    std::shared_ptr<HostBleTransport> transport =
        std::make_shared<HostBleTransport>(central, BleGauge{address, QStringLiteral("VG-100 12345"), "VG-100", "12345", -60});
    QList<CloseReason> closes;
    QList<QByteArray> received;
    // The listeners append to `closes` and `received`, which are declared above them and so exist
    // before either listener is registered.
    Remover closeListener = transport->onClose([this](const CloseReason &reason) { closes.append(reason); });
    Remover dataListener = transport->onData([this](const QByteArray &bytes) { received.append(bytes); });

    // Runs `open` to completion; a failure throws straight into the calling test.
    void open() { clock.run(transport->open()); }

    // The error text the task failed with, or nothing when it succeeded.
    std::optional<QString> failureOf(QCoro::Task<> task)
    {
        try {
            clock.run(std::move(task));
        } catch (const AppError &error) {
            return error.message();
        }
        return std::nullopt;
    }
};

} // namespace

// The gauge's byte stream over the radio module: opening, writing in pieces,
// notifications, closing and the link dropping.
class TestHostBleTransport : public QObject
{
    Q_OBJECT

private slots:
    void describesTheGauge()
    {
        Fixture f;
        QCOMPARE(f.transport->kind(), TransportKind::Ble);
        // The label joins model and serial with " · SN ", while the name is the advertised name.
        // Before opening there is no chunk size (0) and no profile.
        QCOMPARE(f.transport->label(), QStringLiteral("VG-100 · SN 12345"));
        QCOMPARE(f.transport->name(), QStringLiteral("VG-100 12345"));
        QCOMPARE(f.transport->chunk(), 0);
        QVERIFY(!f.transport->profile());
    }

    void chunkFollowsTheMtu_data()
    {
        QTest::addColumn<int>("mtu");
        QTest::addColumn<bool>("mtuFails");
        QTest::addColumn<int>("chunk");
        // The chunk is the MTU minus 3 (23 → 20, 185 → 182, 247 → 244), capped at 244 (517 → 244)
        // and never below 20 (an MTU of 20 still gives 20). It is 20 when the MTU query fails.
        QTest::newRow("23") << 23 << false << 20;
        QTest::newRow("185") << 185 << false << 182;
        QTest::newRow("247") << 247 << false << 244;
        QTest::newRow("517") << 517 << false << 244;
        QTest::newRow("below the smallest") << 20 << false << 20;
        QTest::newRow("MTU unknown") << 517 << true << 20;
    }

    void chunkFollowsTheMtu()
    {
        QFETCH(int, mtu);
        QFETCH(bool, mtuFails);
        QFETCH(int, chunk);
        Fixture f;
        f.central.mtuValue = mtu;
        if (mtuFails)
            f.central.mtuError = QStringLiteral("MTU not available");
        f.open();
        QCOMPARE(f.transport->chunk(), chunk);
    }

    // Whatever the device lists, the first radio module is tried.
    void profileIsTheFirstOneWhenServicesDoNotTell_data()
    {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<bool>("servicesFail");
        // Upper-case, missing, empty or failing service listings all end the same way: the JDY-23
        // profile is chosen, and 0xFFE1 is the one characteristic subscribed.
        QTest::newRow("module's service listed in upper case") << QStringList{bleUuid(0xFFE0).toUpper()} << false;
        QTest::newRow("without 0xFFE0") << QStringList{bleUuid(0x1800), bleUuid(0x180A)} << false;
        QTest::newRow("no services") << QStringList{} << false;
        QTest::newRow("listing fails") << QStringList{bleUuid(0xFFE0)} << true;
    }

    void profileIsTheFirstOneWhenServicesDoNotTell()
    {
        QFETCH(QStringList, services);
        QFETCH(bool, servicesFail);
        Fixture f;
        f.central.serviceList = services;
        if (servicesFail)
            f.central.servicesError = QStringLiteral("services unavailable");
        f.open();
        QCOMPARE(f.transport->profile()->name, QStringLiteral("JDY-23"));
        QCOMPARE(f.central.subscribedCharacteristics(), QStringList{bleUuid(0xFFE1)});
    }

    // Pieces go to the module's characteristic as acknowledged writes.
    void writesGoOutInPiecesWithResponse()
    {
        Fixture f;
        f.open();
        // The first and last bytes differ from the filler, so the `sentBytes` comparison catches
        // pieces that are reordered or cut at the ends.
        QByteArray data(600, 'x');
        data[0] = 'a';
        data[599] = 'z';
        f.clock.run(f.transport->write(data));
        // With the central's default MTU the chunk is 244, so 600 bytes go out as 244 + 244 + 112.
        QCOMPARE(f.central.sentSizes(), (QList<int>{244, 244, 112}));
        QCOMPARE(f.central.sentBytes(), data);
        for (const FakeBleCentral::Sent &sent : std::as_const(f.central.sends)) {
            QCOMPARE(sent.address, address);
            QCOMPARE(sent.service, bleUuid(0xFFE0));
            QCOMPARE(sent.characteristic, bleUuid(0xFFE1));
            QVERIFY(sent.withResponse);
        }
    }

    void refusedLargePiecesFallBackToTwentyBytes()
    {
        Fixture f;
        // The central refuses any piece longer than 20 bytes, which makes the first 244-byte
        // attempt fail.
        f.central.sendFailure = [](const QByteArray &piece) {
            return piece.size() > 20 ? std::optional<QString>("write too long") : std::nullopt;
        };
        f.open();
        f.clock.run(f.transport->write(QByteArray(600, 'x')));
        // After the refusal the transport retries at 20 bytes: 600 / 20 = 30 recorded sends. The
        // smaller chunk is kept for later writes.
        QCOMPARE(f.central.sends.size(), 30);
        QCOMPARE(f.transport->chunk(), 20);
    }

    void notificationsReachTheDataListeners()
    {
        Fixture f;
        f.open();
        f.central.notify("OK 1\n");
        // The empty notification between the two lines is never delivered to the data listeners.
        f.central.notify(QByteArray());
        f.central.notify("OK 2\n");
        QCOMPARE(f.received, (QList<QByteArray>{"OK 1\n", "OK 2\n"}));
    }

    void connectionRefusedFailsOpen()
    {
        Fixture f;
        f.central.connectError = QStringLiteral("Device not found");
        // The connect error's text passes through unchanged. Since the link never opened, later
        // writes fail with the closed-port text and no close is reported.
        QCOMPARE(f.failureOf(f.transport->open()), QStringLiteral("Device not found"));
        QCOMPARE(f.failureOf(f.transport->write("x")), portClosed);
        QVERIFY(f.closes.isEmpty());
    }

    // A link that cannot be subscribed to is disconnected again, quietly.
    void subscribeFailureDisconnectsAndFailsOpen()
    {
        Fixture f;
        f.central.subscribeError = QStringLiteral("Notify refused");
        // Failing to subscribe disconnects the link once and reports no close. The chunk returns
        // to 0 and writes find the port closed.
        QCOMPARE(f.failureOf(f.transport->open()), QStringLiteral("Notify refused"));
        QVERIFY(!f.central.isConnected(address));
        QCOMPARE(f.central.disconnectCount(), 1);
        QVERIFY(f.closes.isEmpty());
        QCOMPARE(f.transport->chunk(), 0);
        QCOMPARE(f.failureOf(f.transport->write("x")), portClosed);
    }

    void droppedLinkReportsOnce()
    {
        Fixture f;
        f.open();
        f.central.dropLink(address);
        // The second drop is ignored. A single close carrying the drop text is reported, and a
        // later `close()` adds no second report.
        f.central.dropLink(address);
        QCOMPARE(f.closes, QList<CloseReason>{dropped});
        QCOMPARE(f.transport->chunk(), 0);
        QCOMPARE(f.failureOf(f.transport->write("x")), portClosed);
        f.clock.run(f.transport->close());
        QCOMPARE(f.closes.size(), 1);
    }

    // The client reports the drop of a link it was asked to close; that is
    // still a close on request, and it is reported once.
    void closeReportsNoErrorOnce()
    {
        Fixture f;
        f.open();
        f.clock.run(f.transport->close());
        // The second `close()` does nothing. The one report is `nullopt`, meaning the close was
        // asked for, and the subscription and connection are both gone.
        f.clock.run(f.transport->close());
        QCOMPARE(f.closes, QList<CloseReason>{std::nullopt});
        QVERIFY(!f.central.isSubscribed());
        QVERIFY(!f.central.isConnected(address));
        QCOMPARE(f.failureOf(f.transport->write("x")), portClosed);
    }

    // A write under way when the link closes fails with the client's error;
    // later writes find the port closed.
    void closingWhileWritingFailsThatWrite()
    {
        Fixture f;
        f.open();
        // Each send takes 100 ms. After 50 ms the first piece is still pending when `close` runs,
        // so that piece never completes and `sends` stays empty.
        f.central.sendDelayMs = 100;
        auto write = f.transport->write(QByteArray(600, 'x'));
        f.clock.advance(50);
        f.clock.run(f.transport->close());
        // The pending write fails with the central's own error text, not with the closed-port
        // text.
        QCOMPARE(f.failureOf(std::move(write)), QStringLiteral("fake: not connected"));
        QVERIFY(f.central.sends.isEmpty());
        QCOMPARE(f.failureOf(f.transport->write("x")), portClosed);
        QCOMPARE(f.closes, QList<CloseReason>{std::nullopt});
    }
};

QTEST_GUILESS_MAIN(TestHostBleTransport)
#include "tst_hostbletransport.moc"
