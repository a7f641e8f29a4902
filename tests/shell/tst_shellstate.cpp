// SPDX-License-Identifier: MIT
// The frame's stores: workspace and page navigation, the layout flag, the back
// action's order and the screen lock's reasons.
#include "appservices.h"
#include "backstack.h"
#include "commandharness.h"
#include "connectionmanager.h"
#include "devicegate.h"
#include "keepawake.h"
#include "layoutstate.h"
#include "localization.h"
#include "loopbacktransport.h"
#include "protocoldetection.h"
#include "storagestore.h"
#include "uistate.h"
#include "virtualclock.h"
#include "virtualgauge.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// What a screen lock was asked: the requests, which the test answers by hand, and
// the releases. It outlives the lock, so a release at the owner's end shows too.
struct ScreenLockLog
{
    // Answers the oldest open request.
    void answer(std::optional<quint32> cookie) { requests.takeFirst()(cookie); }

    // Completion callbacks in request order. answer() takes the oldest and calls it with a cookie
    // for a granted lock or nullopt for a failed one, so it is called only while a request is
    // open.
    QList<KeepAwake::Backend::Done> requests;
    // Cookies handed back, in release order.
    QList<quint32> released;
};

// A screen lock that reports into a log.
class FakeScreenLock : public KeepAwake::Backend
{
public:
    // Holds a reference, so the log must outlive this lock.
    explicit FakeScreenLock(ScreenLockLog &log)
        : m_log(log)
    {
    }

    // Ignores the reason text and parks the callback until the test answers it.
    void acquire(const QString &, Done done) override { m_log.requests.append(std::move(done)); }
    void release(quint32 cookie) override { m_log.released.append(cookie); }

private:
    ScreenLockLog &m_log;
};

// The back action over a real storage store on a temporary folder.
struct BackRig
{
    // storage and back are built from host, ui and layout, which are declared earlier and so
    // constructed first. Moving those fields below them would pass unconstructed objects.
    BackRig()
        : storage(host.commands())
        , back(ui, layout, storage)
    {
    }

    // Opens a folder holding one points file, selects its project and opens the file.
    void openStoredFile()
    {
        QDir().mkpath(host.path(QStringLiteral("card")));
        // One semicolon-separated points file with a header line and one record line, separated by
        // CRLF.
        host.put(QStringLiteral("card/P1/0001.csv"), "SerialId;01234\r\n24.01.31;12:34:56;10.5;5920;0;3\r\n");
        // The next folder dialog answers with this path, so openFolder needs no user input.
        host.dialogs().scriptFolder(host.path(QStringLiteral("card")));
        // clock.run drives each storage task to completion on the virtual clock.
        clock.run(storage.openFolder());
        // An opened folder's id is kFolderPrefix followed by its path.
        const QString id = StorageStore::kFolderPrefix + host.path(QStringLiteral("card"));
        clock.run(storage.select({id, QStringLiteral("P1"), QStringLiteral("metr")}));
        clock.run(storage.openFile(QStringLiteral("0001.csv")));
    }

    CommandHarness host;
    VirtualClock clock;
    UiState ui;
    LayoutState layout;
    StorageStore storage;
    BackStack back;
};

} // namespace

class TestShellstate : public QObject
{
    Q_OBJECT

private slots:
    void goFromStorageOpensThePageDirectlyInCompact()
    {
        UiState ui;
        LayoutState layout;
        // 390 is at most 760, so the layout is compact.
        layout.setWindowWidth(390);
        QVERIFY(layout.compact());
        ui.setWorkspace(QStringLiteral("storage"));
        QVERIFY(ui.deviceMenu());

        // go switches to the device workspace, opens the page, hides the menu and keeps "probes"
        // as the focus hint.
        ui.go(QStringLiteral("params"), QStringLiteral("probes"));
        QCOMPARE(ui.workspace(), QStringLiteral("device"));
        QCOMPARE(ui.devicePage(), QStringLiteral("params"));
        QVERIFY(!ui.deviceMenu());
        QCOMPARE(ui.property("focus"), QVariant(QStringLiteral("probes")));

        // Without a focus the hint is cleared to null.
        ui.go(QStringLiteral("live"));
        QVERIFY(ui.property("focus").isNull());
    }

    // 760 is compact and 761 is not.
    void compactAtMostSevenHundredSixtyPixels()
    {
        LayoutState layout;
        QSignalSpy changed(&layout, &LayoutState::compactChanged);
        layout.setWindowWidth(1100);
        QVERIFY(!layout.compact());
        layout.setWindowWidth(760);
        QVERIFY(layout.compact());
        layout.setWindowWidth(500);
        layout.setWindowWidth(761);
        QVERIFY(!layout.compact());
        // Only 1100→760 and 500→761 change the flag. 760→500 stays compact, and the first width
        // leaves the non-compact start as it is.
        QCOMPARE(changed.count(), 2);
    }

    void backStepsOutOfStorageInOrder()
    {
        BackRig rig;
        rig.openStoredFile();
        QVERIFY(rig.storage.openFile());
        rig.ui.setWorkspace(QStringLiteral("storage"));
        int closed = 0;
        // A layer pushed on top; its closer counts how often it runs.
        rig.back.push([&closed] { ++closed; });

        // The dialog first, then the open file, the selection and the workspace.
        QVERIFY(rig.back.run());
        QCOMPARE(closed, 1);
        QVERIFY(rig.storage.openFile());
        QVERIFY(rig.back.run());
        QVERIFY(!rig.storage.openFile());
        QVERIFY(rig.storage.selection());
        QVERIFY(rig.back.run());
        QVERIFY(!rig.storage.selection());
        // Clearing the selection leaves the workspace alone; a fourth step is needed to leave
        // storage.
        QCOMPARE(rig.ui.workspace(), QStringLiteral("storage"));
        QVERIFY(rig.back.run());
        QCOMPARE(rig.ui.workspace(), QStringLiteral("device"));

        // Wide, nothing is left; compact, an open page goes back to the list.
        rig.ui.go(QStringLiteral("settings"));
        QVERIFY(!rig.back.can());
        QVERIFY(!rig.back.run());
        // Compact with a page open, the back action returns to the page list and keeps the page
        // name.
        rig.layout.setWindowWidth(390);
        QVERIFY(rig.back.can());
        QVERIFY(rig.back.run());
        QVERIFY(rig.ui.deviceMenu());
        QCOMPARE(rig.ui.devicePage(), QStringLiteral("settings"));
        QVERIFY(!rig.back.can());
        QVERIFY(!rig.back.run());
        QCOMPARE(closed, 1);
    }

    void canFollowsLayersWorkspaceAndCompactPage_data()
    {
        QTest::addColumn<bool>("layer");
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("deviceMenu");
        QTest::addColumn<bool>("can");
        // Any layer, the storage workspace, or a compact open page makes back available. Wide
        // device, or the compact list, leaves nothing to go back to.
        QTest::newRow("device wide") << false << "device" << false << false << false;
        QTest::newRow("device compact list") << false << "device" << true << true << false;
        QTest::newRow("device compact page") << false << "device" << true << false << true;
        QTest::newRow("storage") << false << "storage" << false << true << true;
        QTest::newRow("layer") << true << "device" << false << true << true;
    }

    void canFollowsLayersWorkspaceAndCompactPage()
    {
        QFETCH(bool, layer);
        QFETCH(QString, workspace);
        QFETCH(bool, compact);
        QFETCH(bool, deviceMenu);
        QFETCH(bool, can);
        BackRig rig;
        QSignalSpy changed(&rig.back, &BackStack::canChanged);
        if (layer)
            rig.back.push([] {});
        rig.ui.setWorkspace(workspace);
        rig.layout.setWindowWidth(compact ? 390 : 1100);
        rig.ui.setDeviceMenu(deviceMenu);
        QCOMPARE(rig.back.can(), can);
        // run answers the same as can: it does something exactly when something could be done.
        QCOMPARE(rig.back.run(), can);
        if (can)
            QVERIFY(!changed.isEmpty());
    }

    void removingALayerTakesExactlyThatOne()
    {
        BackRig rig;
        QStringList closed;
        // push answers an id that remove takes.
        const int a = rig.back.push([&] { closed.append("a"); });
        const int b = rig.back.push([&] { closed.append("b"); });
        const int c = rig.back.push([&] { closed.append("c"); });
        rig.back.remove(b);
        // Removing the same id again does nothing.
        rig.back.remove(b);
        // run closes the top remaining layer, c.
        QVERIFY(rig.back.run());
        rig.back.remove(c); // already gone through the back action
        QVERIFY(rig.back.can());
        // Removing a layer does not call its closer, so only "c" is ever closed.
        rig.back.remove(a);
        QVERIFY(!rig.back.can());
        QVERIFY(!rig.back.run());
        QCOMPARE(closed, QStringList{"c"});
    }

    void screenStaysOnUntilTheLastReasonEnds()
    {
        ScreenLockLog lock;
        {
            KeepAwake keep(std::make_unique<FakeScreenLock>(lock));
            keep.setKeepAwake(QStringLiteral("live"), true);
            keep.setKeepAwake(QStringLiteral("firmware"), true); // one request covers both
            QCOMPARE(lock.requests.size(), 1);
            // Granting cookie 7 marks the lock as held.
            lock.answer(7);
            QVERIFY(keep.held());
            keep.setKeepAwake(QStringLiteral("live"), false);
            // One reason is still on, so nothing is released.
            QVERIFY(lock.released.isEmpty());
            keep.setKeepAwake(QStringLiteral("firmware"), false);
            QCOMPARE(lock.released, QList<quint32>{7});
            QVERIFY(!keep.held());

            keep.setKeepAwake(QStringLiteral("live"), true);
            // Cookie 8 is held when keep is destroyed at the end of the block.
            lock.answer(8);
        }
        // A lock still held when the program ends is given back.
        QCOMPARE(lock.released, (QList<quint32>{7, 8}));
    }

    // The program keeps the screen on while it listens to the gauge, and not once the link is gone.
    void listeningKeepsTheScreenOn()
    {
        CommandHarness host;
        VirtualClock clock;
        AppServices services(host.commands(), clock, nullptr);
        // A demo gauge reached over a loopback transport, timed by the virtual clock.
        const auto gauge = std::make_shared<VirtualGauge>(clock, SimOptions());
        clock.run(services.connection.connect(std::make_shared<LoopbackTransport>(gauge, QStringLiteral("demo"))));
        clock.run(services.connection.startListen());
        QVERIFY(services.keepAwake.wanted());
        clock.run(services.connection.stopListen());
        QVERIFY(!services.keepAwake.wanted());

        clock.run(services.connection.startListen());
        // After the cable is pulled, 100 virtual ms let the connection notice the loss and drop
        // its reason to stay awake.
        gauge->pullCable();
        clock.run(clock.sleep(100));
        QVERIFY(!services.connection.isConnected());
        QVERIFY(!services.keepAwake.wanted());
    }

    // Qt's own texts, such as the standard dialog buttons, follow the interface language.
    void qtTextsFollowTheLanguage()
    {
        CommandHarness host;
        VirtualClock clock;
        AppServices services(host.commands(), clock, nullptr);
        QStringList cancel;
        // The list ends with "uk" again to show that switching back works after "en".
        for (const char *language : {"uk", "ru", "en", "uk"}) {
            setLocale(QString::fromLatin1(language));
            cancel.append(QCoreApplication::translate("QPlatformTheme", "Cancel"));
        }
        QCOMPARE(cancel, (QStringList{QStringLiteral("Скасувати"), QStringLiteral("Отмена"), QStringLiteral("Cancel"),
                                      QStringLiteral("Скасувати")}));
    }

    void aLockArrivingAfterTheLastReasonIsReleasedAtOnce()
    {
        ScreenLockLog lock;
        KeepAwake keep(std::make_unique<FakeScreenLock>(lock));
        keep.setKeepAwake(QStringLiteral("firmware"), true);
        keep.setKeepAwake(QStringLiteral("firmware"), false);
        keep.setKeepAwake(QStringLiteral("live"), true);
        keep.setKeepAwake(QStringLiteral("live"), false);
        QCOMPARE(lock.requests.size(), 1); // none while one is on its way
        lock.answer(3);
        // The late grant comes with no reason left, so cookie 3 is released at once.
        QCOMPARE(lock.released, QList<quint32>{3});
        QVERIFY(!keep.held());
    }

    void aFailedRequestIsNotRepeatedUntilReasonsChange()
    {
        ScreenLockLog lock;
        KeepAwake keep(std::make_unique<FakeScreenLock>(lock));
        keep.setKeepAwake(QStringLiteral("live"), true);
        // A failed request is not retried while the reasons stay the same.
        lock.answer(std::nullopt);
        QVERIFY(lock.requests.isEmpty());
        QVERIFY(!keep.held());
        keep.setKeepAwake(QStringLiteral("live"), false);
        // Nothing was granted, so turning the reason off releases nothing.
        QVERIFY(lock.released.isEmpty());
    }

    void withoutTheServiceNothingIsHeld()
    {
        // No session bus or screen saver here: the desktop lock answers nothing, quietly.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // The default backend talks to the desktop, which is not present here.
        KeepAwake keep;
        keep.setKeepAwake(QStringLiteral("live"), true);
        // Gives any asynchronous answer time to arrive.
        QTest::qWait(50);
        QVERIFY(!keep.held());
        keep.setKeepAwake(QStringLiteral("live"), false);
        keep.setKeepAwake(QStringLiteral("live"), true);
        QVERIFY(!keep.held());
    }

    // Without a connection every page needs a device. In the bootloader only the firmware page
    // opens. params needs protocol v2 with speed, probe or cfg among the caps; prj and metr alone
    // are not enough.
    void pageViewsFollowTheGauge_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("bootloader");
        QTest::addColumn<bool>("v2");
        QTest::addColumn<QStringList>("caps");
        QTest::addColumn<QString>("view");
        QTest::newRow("live, not connected") << "live" << false << false << false << QStringList() << "needDevice";
        QTest::newRow("firmware, not connected") << "firmware" << false << false << false << QStringList() << "needDevice";
        QTest::newRow("live, bootloader") << "live" << true << true << false << QStringList() << "bootloader";
        QTest::newRow("settings, bootloader") << "settings" << true << true << false << QStringList() << "bootloader";
        QTest::newRow("firmware, bootloader") << "firmware" << true << true << false << QStringList() << "page";
        QTest::newRow("live, v1") << "live" << true << false << false << QStringList() << "page";
        QTest::newRow("params, v1") << "params" << true << false << false << QStringList() << "needV2";
        QTest::newRow("params, v2 storage only") << "params" << true << false << true << QStringList{"prj", "metr"} << "needV2";
        QTest::newRow("params, v2 velocities") << "params" << true << false << true << QStringList{"speed"} << "page";
        QTest::newRow("params, v2 probes") << "params" << true << false << true << QStringList{"probe"} << "page";
        QTest::newRow("params, v2 settings") << "params" << true << false << true << QStringList{"cfg"} << "page";
        QTest::newRow("settings, v1") << "settings" << true << false << false << QStringList() << "page";
        QTest::newRow("firmware, v1") << "firmware" << true << false << false << QStringList() << "page";
    }

    void pageViewsFollowTheGauge()
    {
        QFETCH(QString, page);
        QFETCH(bool, connected);
        QFETCH(bool, bootloader);
        QFETCH(bool, v2);
        QFETCH(QStringList, caps);
        QFETCH(QString, view);
        // The gauge state is brace-initialised in the order connected, bootloader, v2, caps.
        QCOMPARE(DeviceGate::viewFor(page, {connected, bootloader, v2, caps}), view);
    }

    void bootloaderTakesTheDeviceWorkspaceToFirmware_data()
    {
        QTest::addColumn<SimOptions::Firmware>("firmware");
        QTest::addColumn<QString>("liveView");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("settingsAvailable");
        QTest::newRow("bootloader") << SimOptions::Firmware::Bootloader << "bootloader" << "firmware" << false;
        QTest::newRow("protocol v2") << SimOptions::Firmware::V2 << "page" << "live" << true;
    }

    // Against the virtual gauge, connected as the program connects.
    void bootloaderTakesTheDeviceWorkspaceToFirmware()
    {
        QFETCH(SimOptions::Firmware, firmware);
        QFETCH(QString, liveView);
        QFETCH(QString, page);
        QFETCH(bool, settingsAvailable);
        VirtualClock clock;
        // The detector runs detectProtocol on the virtual clock. The opener yields a null
        // transport, since connect is given a transport directly.
        ConnectionManager connection(
            clock, [&clock](TransportPtr transport, Silence silence) { return detectProtocol(std::move(transport), clock, silence); },
            [](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return TransportPtr(); });
        UiState ui;
        DeviceGate gate(connection, ui);
        // Before any connection, the live page needs a device.
        QCOMPARE(gate.views().value(QStringLiteral("live")).toString(), QStringLiteral("needDevice"));

        SimOptions options;
        options.firmware = firmware;
        auto gauge = std::make_shared<VirtualGauge>(clock, options);
        clock.run(connection.connect(std::make_shared<LoopbackTransport>(gauge, QStringLiteral("demo"))));
        QVERIFY(connection.isConnected());
        QCOMPARE(gate.views().value(QStringLiteral("live")).toString(), liveView);
        QCOMPARE(gate.views().value(QStringLiteral("firmware")).toString(), QStringLiteral("page"));
        QCOMPARE(gate.settingsAvailable(), settingsAvailable);
        QCOMPARE(ui.devicePage(), page);
        // The menu is hidden only when the gate opened the firmware page.
        QCOMPARE(ui.deviceMenu(), page != QLatin1String("firmware"));

        // Shown again later, the Device workspace still opens on the firmware page.
        ui.setWorkspace(QStringLiteral("storage"));
        ui.go(QStringLiteral("live"));
        // QTRY_COMPARE processes events until the device page settles on the expected one or the
        // timeout passes.
        QTRY_COMPARE(ui.devicePage(), page);
        clock.run(connection.disconnect());
    }
};

QTEST_GUILESS_MAIN(TestShellstate)

#include "tst_shellstate.moc"
