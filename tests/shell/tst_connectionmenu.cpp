// SPDX-License-Identifier: MIT
// The connection menu over a real ConnectionManager: the demo gauge on its
// loopback link for USB, a scripted Bluetooth central for scans.
#include "apperror.h"
#include "commandharness.h"
#include "connectionmanager.h"
#include "connectionmenu.h"
#include "demogauge.h"
#include "fakeblecentral.h"
#include "localization.h"
#include "protocoldetection.h"
#include "uistate.h"
#include "virtualclock.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using Status = ConnectionManager::Status;

namespace {

// A scanned device shaped like a gauge: gauge("22222", -60) gives address AA:00:00:00:00:22, name
// "VG-100 22222" and RSSI -60, which the menu turns into id "ble:AA:00:00:00:00:22" and label
// "VG-100 · SN 22222".
BleCentral::Device gauge(const QString &sn, int rssi)
{
    return {u"AA:00:00:00:00:"_s + sn.right(2), u"VG-100 "_s + sn, rssi};
}

// Collects each entry's "id" in list order, so comparisons check the order as well as the members.
QStringList ids(const QVariantList &entries)
{
    QStringList list;
    for (const QVariant &entry : entries)
        list.append(entry.toMap().value(u"id"_s).toString());
    return list;
}

// An opener that fails at once; the co_return makes this a coroutine, so the exception is carried
// by the task and raised where it is awaited.
QCoro::Task<TransportPtr> refuseToOpen()
{
    throw AppError(u"Port busy"_s);
    co_return TransportPtr();
}

} // namespace

// Each test calls setUp itself, since some pass demo options first; cleanup disconnects, then
// destroys in reverse order of construction, menu first, because the menu holds the manager,
// commands, clock and UI state, and the rest hold the clock.
class TestConnectionMenu : public QObject
{
    Q_OBJECT

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<CommandHarness> m_host;
    std::unique_ptr<FakeBleCentral> m_ble;
    std::unique_ptr<DemoGauge> m_demo;
    std::unique_ptr<ConnectionManager> m_manager;
    std::unique_ptr<UiState> m_ui;
    std::unique_ptr<ConnectionMenu> m_menu;

    // The manager detects protocols on the virtual clock, and its other opener yields an empty
    // transport for any argument; the menu gets the fake central as its Bluetooth and the demo
    // gauge as its demo candidate.
    void setUp(SimOptions demoOptions = {})
    {
        m_clock = std::make_unique<VirtualClock>();
        // The lambda captures the raw pointer, which stays valid until cleanup resets the clock
        // last.
        VirtualClock *clock = m_clock.get();
        m_host = std::make_unique<CommandHarness>();
        m_ble = std::make_unique<FakeBleCentral>(*clock);
        m_demo = std::make_unique<DemoGauge>(*clock, demoOptions);
        m_manager = std::make_unique<ConnectionManager>(
            *clock, [clock](TransportPtr transport, Silence silence) { return detectProtocol(std::move(transport), *clock, silence); },
            [](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return TransportPtr(); });
        m_ui = std::make_unique<UiState>();
        m_menu = std::make_unique<ConnectionMenu>(*m_manager, m_host->commands(), *clock, *m_ui);
        m_menu->setBluetooth(m_ble.get());
        m_menu->setDemoCandidate(m_demo->candidate());
    }

    // Opens the menu and lets its refresh and scan start.
    void open()
    {
        // Toggling an open menu would close it, hence the check.
        if (!m_menu->isOpen())
            m_menu->toggle();
        // Advancing by zero runs what the opening queued without making any scripted scan step
        // due.
        m_clock->advance(0);
    }

    void reopen()
    {
        // Closing first makes open toggle the menu on again, so its opening refresh and scan run
        // again.
        m_menu->close();
        open();
    }

    std::optional<LinkError> error() const { return m_manager->error(); }

private slots:
    void cleanup()
    {
        // Disconnecting while the clock still exists; run drives the task to its end before
        // anything is destroyed.
        if (m_manager)
            m_clock->run(m_manager->disconnect());
        m_menu.reset();
        m_ui.reset();
        m_manager.reset();
        m_demo.reset();
        m_ble.reset();
        m_host.reset();
        m_clock.reset();
    }

    void openingListsTheDemoGaugeFirstAndUnreadablePortsAsNone()
    {
        setUp();
        open();
        // Read through the property system, as QML reads it; the demo entry is the only serial
        // candidate and is marked likely.
        const QVariantList serial = m_menu->property("serialCandidates").toList();
        QCOMPARE(ids(serial), QStringList{u"demo"_s});
        QVERIFY(serial.first().toMap().value(u"likely"_s).toBool());
        QVERIFY(!m_menu->serialLoading());
        QVERIFY(!error()); // a failed port listing sets no error

        m_menu->setDemoCandidate(std::nullopt);
        // loadPorts returns a task, so running it on the clock finishes the reload before the list
        // is checked.
        m_clock->run(m_menu->loadPorts());
        QVERIFY(m_menu->serialCandidates().isEmpty());
    }

    void scanListsGaugesStrongestFirstWithSignal()
    {
        setUp();
        // One step at 1000 ms reports three gauges and a phone; only the gauges are listed,
        // strongest first: -60 strong, -70 medium, -85 weak.
        m_ble->addScanStep(1000, {gauge(u"11111"_s, -85), gauge(u"22222"_s, -60), {u"AA:99"_s, u"Phone"_s, -40},
                                  gauge(u"33333"_s, -70)});
        open();
        QVERIFY(m_menu->scanning());
        QVERIFY(m_menu->bluetoothCandidates().isEmpty());
        m_clock->advance(1000);

        const QVariantList entries = m_menu->property("bluetoothCandidates").toList();
        QCOMPARE(ids(entries), (QStringList{u"ble:AA:00:00:00:00:22"_s, u"ble:AA:00:00:00:00:33"_s, u"ble:AA:00:00:00:00:11"_s}));
        QStringList signalNames;
        for (const QVariant &entry : entries)
            signalNames.append(entry.toMap().value(u"signal"_s).toString());
        QCOMPARE(signalNames, (QStringList{u"strong"_s, u"medium"_s, u"weak"_s}));
        QCOMPARE(entries.first().toMap().value(u"label"_s).toString(), u"VG-100 · SN 22222"_s);
        QCOMPARE(entries.first().toMap().value(u"rssi"_s).toInt(), -60);

        // 1000 + kScanWindowMs - 1001 puts the clock at kScanWindowMs - 1 since opening, so the
        // scan still runs; one more millisecond ends the window.
        m_clock->advance(ConnectionMenu::kScanWindowMs - 1001);
        QVERIFY(m_menu->scanning());
        m_clock->advance(1);
        QVERIFY(!m_menu->scanning());
    }

    void oneScanPerWindow()
    {
        setUp();
        open();
        reopen();
        // Reopening and asking for a scan inside the same window both start nothing new.
        m_clock->run(m_menu->startScan()); // "Scan" while scanning
        QCOMPARE(m_ble->scanCount(), 1);

        // After a whole window, the next opening scans again.
        m_clock->advance(ConnectionMenu::kScanWindowMs);
        reopen();
        QCOMPARE(m_ble->scanCount(), 2);
        QVERIFY(m_menu->scanning());
    }

    void adapterOffRunsNoScan()
    {
        setUp();
        // With the adapter off, opening neither scans nor sets an error; turning it on and
        // reopening starts a scan.
        m_ble->state = BleCentral::AdapterState::Off;
        open();
        QVERIFY(m_menu->adapterOff());
        QVERIFY(!m_menu->scanning());
        QVERIFY(!m_menu->scanGuard());
        QCOMPARE(m_ble->scanCount(), 0);
        QVERIFY(!error());

        m_ble->state = BleCentral::AdapterState::On;
        reopen();
        QVERIFY(!m_menu->adapterOff());
        QCOMPARE(m_ble->scanCount(), 1);
    }

    void scanFailureShowsInTheBanner()
    {
        const QString message = u"org.bluez.Error.NotReady"_s;
        setUp();
        m_ble->scanError = message;
        open();
        // The scan's error text reaches the manager's error as a connect failure while the link
        // stays disconnected.
        QCOMPARE(error(), LinkError::connectFailed(AppError(message)));
        QVERIFY(!m_menu->scanning());
        QVERIFY(!m_menu->scanGuard());
        QVERIFY(m_menu->bluetoothCandidates().isEmpty());
        QCOMPARE(m_manager->status(), Status::Disconnected);
    }

    // A computer without Bluetooth: opening the menu or asking for a scan tries
    // nothing, so there is no failure to show.
    void withoutBluetoothNothingFails()
    {
        setUp();
        QSignalSpy available(m_menu.get(), &ConnectionMenu::bluetoothAvailableChanged);
        m_menu->setBluetooth(nullptr);
        QCOMPARE(available.size(), 1);
        QVERIFY(!m_menu->property("bluetoothAvailable").toBool());
        open();
        m_clock->run(m_menu->startScan());
        QVERIFY(!error());
        QVERIFY(!m_menu->scanning());
        QVERIFY(!m_menu->scanGuard());
        QCOMPARE(m_ble->scanCount(), 0);
        QCOMPARE(ids(m_menu->property("serialCandidates").toList()), QStringList{u"demo"_s});
    }

    void reportsAfterClosingAreDropped()
    {
        setUp();
        m_ble->addScanStep(1000, {gauge(u"11111"_s, -70)});
        // A second step at 3000 ms would add a stronger gauge; the menu closes at 1000 ms, and
        // 2500 ms later the clock is past that step.
        m_ble->addScanStep(3000, {gauge(u"11111"_s, -70), gauge(u"22222"_s, -50)});
        open();
        m_clock->advance(1000);
        QCOMPARE(m_menu->bluetoothCandidates().size(), 1);
        m_menu->close();
        m_clock->advance(2500);
        QCOMPARE(m_menu->bluetoothCandidates().size(), 1);
    }

    void connectRequestOpensAClosedMenuOnly()
    {
        setUp();
        m_ui->openConnect();
        QVERIFY(m_menu->isOpen());
        // A second request while open keeps the menu open instead of toggling it closed, and only
        // one scan starts.
        m_ui->openConnect();
        QVERIFY(m_menu->isOpen());
        m_clock->advance(0);
        QCOMPARE(m_ble->scanCount(), 1);
    }

    void connectingFromTheDemoItemReachesConnected()
    {
        setUp();
        open();
        // openChanged fires once, as connecting closes the menu.
        QSignalSpy closed(m_menu.get(), &ConnectionMenu::openChanged);
        m_clock->run(m_menu->connectCandidate(u"demo"_s));
        QCOMPARE(closed.size(), 1);
        QVERIFY(!m_menu->isOpen());
        QCOMPARE(m_manager->status(), Status::Connected);
        // The demo gauge connects over its loopback link, which reports as usb.
        QCOMPARE(m_manager->property("transportKind").toString(), u"usb"_s);
        QCOMPARE(m_manager->label(), m_demo->candidate().label);
        QVERIFY(!error());
    }

    // The header names the demo gauge in the language chosen while connected.
    void theDemoGaugeLabelFollowsTheLanguage()
    {
        setUp();
        open();
        m_clock->run(m_menu->connectCandidate(u"demo"_s));
        // The spy starts after connecting, so the three signals counted come from the three
        // setLocale calls.
        QSignalSpy relabelled(m_manager.get(), &ConnectionManager::labelChanged);
        QStringList labels;
        for (const QString &language : {u"en"_s, u"ru"_s, u"uk"_s}) {
            setLocale(language);
            labels.append(m_manager->label());
        }
        QCOMPARE(labels, (QStringList{u"Demo gauge"_s, u"Демо-прибор"_s, u"Демо-прилад"_s}));
        QCOMPARE(relabelled.size(), 3);
    }

    void anEntryThatDoesNotOpenSetsAConnectError()
    {
        setUp();
        DeviceCandidate broken;
        broken.id = u"/dev/ttyACM0"_s;
        broken.label = broken.id;
        // The candidate's opener throws, so connecting closes the menu and the throw becomes a
        // connect failure carrying "Port busy".
        broken.open = refuseToOpen;
        m_menu->setDemoCandidate(broken);
        open();
        m_clock->run(m_menu->connectCandidate(broken.id));
        QVERIFY(!m_menu->isOpen());
        QCOMPARE(error(), LinkError::connectFailed(AppError(u"Port busy"_s)));
        QCOMPARE(m_manager->status(), Status::Disconnected);
    }

    void pullingTheDemoLinkReportsItLost()
    {
        SimOptions options;
        // The demo link drops after six requests; within three refresh periods the manager reports
        // it lost, with no retry offered.
        options.dropAfterRequests = 6;
        setUp(options);
        open();
        m_clock->run(m_menu->connectCandidate(u"demo"_s));
        QCOMPARE(m_manager->status(), Status::Connected);
        m_clock->advance(ConnectionManager::kRefreshMs * 3);
        QCOMPARE(m_manager->status(), Status::Disconnected);
        QVERIFY(error());
        QCOMPARE(error()->kind, u"lost"_s);
        QVERIFY(!error()->retry);
    }
};

QTEST_GUILESS_MAIN(TestConnectionMenu)

#include "tst_connectionmenu.moc"
