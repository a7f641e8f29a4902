// SPDX-License-Identifier: MIT
// The connection manager's firmware update against the in-process virtual gauge,
// over both protocols, in virtual time: the upload, the restart, the wait for the
// gauge and every way it can end.
#include "apperror.h"
#include "demogauge.h"
#include "firmwareupdate.h"
#include "gaugeconnection.h"
#include "linkerrors.h"
#include "localization.h"
#include "loopbacktransport.h"
#include "protocoldetection.h"

#include <QSignalSpy>
#include <QTest>

// Under AddressSanitizer GCC 12 takes the disengaged std::optional<QString> of an
// expected result for a maybe-uninitialized one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using namespace Qt::StringLiterals;
using Firmware = SimOptions::Firmware;
using Status = ConnectionManager::Status;

Q_DECLARE_METATYPE(SimOptions::Firmware)

namespace {

const QString kModel = u"VG-100"_s;

SimOptions gaugeOptions(Firmware firmware, bool neverBack = false, int badVerify = 0)
{
    SimOptions options;
    options.firmware = firmware;
    options.neverBack = neverBack;
    options.badVerify = badVerify;
    return options;
}

QByteArray image(const QString &version, const QString &model = kModel)
{
    return VirtualGauge::firmwareImage(model, version, 3000);
}

// One update as the views see it.
struct Watched
{
    FirmwareResult result;
    QStringList phases;             // each phase once, in order
    bool bannerAfterRestart = false; // a lost link was reported once the restart was asked for
    qint64 reconnectAt = -1;        // virtual time
    qint64 doneAt = -1;
    FirmwareProgress lastUpload;    // the last progress before the restart
    qint64 uploaded = 0;            // image bytes sent when the last piece went out
};

// Runs an update; `onPhase` acts when a phase begins.
Watched runUpdate(GaugeConnection &rig, const QByteArray &bytes, CancelToken cancel = {},
                  std::function<void(const QString &)> onPhase = {})
{
    Watched watched;
    FirmwareUpdate &update = rig.connection.firmwareUpdate();
    const auto progress = QObject::connect(&update, &FirmwareUpdate::firmwareChanged, [&] {
        const FirmwareProgress &p = *update.firmware();
        if (watched.phases.isEmpty() || watched.phases.constLast() != p.phase) {
            watched.phases.append(p.phase);
            if (p.phase == u"reconnect")
                watched.reconnectAt = rig.clock.now();
            if (onPhase)
                onPhase(p.phase);
        }
        if (p.phase == u"upload" || p.phase == u"finish")
            watched.lastUpload = p;
        if (p.phase == u"upload")
            watched.uploaded = p.sent;
    });
    const auto banner = QObject::connect(&rig.connection, &ConnectionManager::errorChanged, [&] {
        const bool restarting = watched.phases.contains(u"reboot"_s) && !watched.phases.contains(u"done"_s);
        // A failed look for the gauge sets its connect error only until the look ends.
        watched.bannerAfterRestart |= restarting && rig.connection.error() && rig.connection.error()->kind == u"lost";
    });
    watched.result = rig.clock.run(update.update(bytes, cancel));
    watched.doneAt = rig.clock.now();
    QObject::disconnect(progress);
    QObject::disconnect(banner);
    return watched;
}

// The loopback link to the gauge, taken for a Bluetooth one.
class BluetoothLink : public Transport
{
public:
    explicit BluetoothLink(TransportPtr inner)
        : m_inner(std::move(inner))
    {
        m_inner->onData([this](const QByteArray &bytes) { m_data.notify(bytes); });
        m_inner->onClose([this](const CloseReason &reason) { m_closed.notify(reason); });
    }

    TransportKind kind() const override { return TransportKind::Ble; }
    QString label() const override { return m_inner->label(); }
    QCoro::Task<> open() override { return m_inner->open(); }
    QCoro::Task<> close() override { return m_inner->close(); }
    QCoro::Task<> write(QByteArray bytes) override { return m_inner->write(std::move(bytes)); }

private:
    TransportPtr m_inner;
};

const QStringList kAllPhases{u"erase"_s, u"prepare"_s, u"upload"_s, u"finish"_s, u"reboot"_s, u"reconnect"_s, u"done"_s};

} // namespace

class TestFirmwareUpdate : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::addColumn<bool>("neverBack");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<FirmwareResult>("result");
        QTest::addColumn<bool>("connected");
        QTest::newRow("v2, new version") << Firmware::V2 << false << image(u"2.6.0"_s)
                                         << FirmwareResult::updated(u"2.5.0"_s, u"2.6.0"_s) << true;
        QTest::newRow("v2, same version") << Firmware::V2 << false << image(u"2.5.0"_s) << FirmwareResult::same(u"2.5.0"_s)
                                          << true;
        QTest::newRow("command line, new version") << Firmware::CommandLineOnly << false << image(u"1.8.0"_s)
                                                   << FirmwareResult::updated(u"1.7.2"_s, u"1.8.0"_s) << true;
        QTest::newRow("command line to v2") << Firmware::CommandLineOnly << false << image(u"2.6.0"_s)
                                            << FirmwareResult::updated(u"1.7.2"_s, u"2.6.0"_s) << true;
        QTest::newRow("from the bootloader") << Firmware::Bootloader << false << image(u"2.6.0"_s)
                                             << FirmwareResult::updated(std::nullopt, u"2.6.0"_s) << true;
        QTest::newRow("image for another model") << Firmware::V2 << false << image(u"2.6.0"_s, u"VG-200"_s)
                                                 << FirmwareResult::inBootloader(u"2.4"_s) << false;
        QTest::newRow("never back") << Firmware::V2 << true << image(u"2.6.0"_s) << FirmwareResult::lost() << false;
    }

    // Every phase in order, no banner for the expected restart, and the gauge
    // searched for as long as USB allows when it does not come back for good.
    void outcomes()
    {
        QFETCH(Firmware, firmware);
        QFETCH(bool, neverBack);
        QFETCH(QByteArray, image);
        QFETCH(FirmwareResult, result);
        QFETCH(bool, connected);
        GaugeConnection rig(gaugeOptions(firmware, neverBack));
        QVERIFY(rig.connection.isConnected());
        QSignalSpy busy(&rig.connection.firmwareUpdate(), &FirmwareUpdate::busyChanged);

        const Watched watched = runUpdate(rig, image);
        QCOMPARE(watched.result, result);
        QCOMPARE(watched.phases, kAllPhases);
        QVERIFY(!watched.bannerAfterRestart);
        QVERIFY(!rig.connection.error());
        QCOMPARE(rig.connection.isConnected(), connected);
        QCOMPARE(rig.connection.firmwareUpdate().firmware()->result, result);
        QCOMPARE(busy.count(), 2);
        QVERIFY(!rig.connection.firmwareUpdate().busy());
        if (connected) {
            const QString running = result.to.isEmpty() ? result.version : result.to;
            QCOMPARE(rig.connection.identity()->fwVersion, running);
            // Back in the protocol it speaks once up, not taken for a command line while it flashed.
            QCOMPARE(rig.connection.identity()->protocol, running.startsWith(u"1.") ? 1 : 2);
        } else
            QVERIFY(watched.doneAt - watched.reconnectAt >= FirmwareUpdate::kUsbWaitMs);
        QVERIFY(watched.doneAt - watched.reconnectAt < FirmwareUpdate::kUsbWaitMs + 10000);

        rig.connection.firmwareUpdate().dismiss();
        QVERIFY(!rig.connection.firmwareUpdate().firmware());
    }

    // A gauge that does not come back is searched for longer over Bluetooth.
    void waitDependsOnTheLink_data()
    {
        QTest::addColumn<bool>("bluetooth");
        QTest::addColumn<qint64>("waitMs");
        QTest::newRow("usb") << false << FirmwareUpdate::kUsbWaitMs;
        QTest::newRow("bluetooth") << true << FirmwareUpdate::kBleWaitMs;
    }

    void waitDependsOnTheLink()
    {
        QFETCH(bool, bluetooth);
        QFETCH(qint64, waitMs);
        GaugeConnection::Link link;
        if (bluetooth) {
            link = [](std::shared_ptr<VirtualGauge> gauge) -> TransportPtr {
                return std::make_shared<BluetoothLink>(std::make_shared<LoopbackTransport>(std::move(gauge), u"ble"_s));
            };
        }
        GaugeConnection rig(gaugeOptions(Firmware::V2, true), link);
        const Watched watched = runUpdate(rig, image(u"2.6.0"_s));
        QCOMPARE(watched.result, FirmwareResult::lost());
        QVERIFY(!watched.bannerAfterRestart);
        QVERIFY(watched.doneAt - watched.reconnectAt >= waitMs);
        QVERIFY(watched.doneAt - watched.reconnectAt < waitMs + FirmwareUpdate::kPauseMs + 10000);
        QCOMPARE(rig.connection.status(), Status::Disconnected);
    }

    // Line breaks are not sent over protocol v2 and do not count; the progress reaches the whole at `finish`.
    void progressCountsWhatIsSent_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::newRow("v2") << Firmware::V2;
        QTest::newRow("command line") << Firmware::CommandLineOnly;
    }

    void progressCountsWhatIsSent()
    {
        QFETCH(Firmware, firmware);
        GaugeConnection rig(gaugeOptions(firmware));
        const QByteArray bytes = image(u"2.6.0"_s);
        const Watched watched = runUpdate(rig, bytes);
        const qint64 total = firmware == Firmware::V2 ? bytes.size() - bytes.count('\r') - bytes.count('\n') : bytes.size();
        QCOMPARE(watched.lastUpload.phase, u"finish"_s);
        QCOMPARE(watched.lastUpload.sent, total);
        QCOMPARE(watched.lastUpload.total, total);
    }

    // A failed final check repeats the transfer once; failing again is `verify`,
    // with the gauge still connected on its old firmware.
    void finalCheck_data()
    {
        QTest::addColumn<int>("badVerify");
        QTest::addColumn<FirmwareResult>("result");
        QTest::newRow("fails once") << 1 << FirmwareResult::updated(u"2.5.0"_s, u"2.6.0"_s);
        QTest::newRow("fails twice") << 2
                                     << FirmwareResult::error(u"firmware: verify (fwud_end: crc)"_s, u"verify"_s);
    }

    void finalCheck()
    {
        QFETCH(int, badVerify);
        QFETCH(FirmwareResult, result);
        GaugeConnection rig(gaugeOptions(Firmware::V2, false, badVerify));
        QCOMPARE(runUpdate(rig, image(u"2.6.0"_s)).result, result);
        QVERIFY(rig.connection.isConnected());
    }

    // A cancelled update ends as an error and leaves the gauge connected, on
    // its old firmware and ready for another update.
    void cancel_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::newRow("v2") << Firmware::V2;
        QTest::newRow("command line") << Firmware::CommandLineOnly;
    }

    void cancel()
    {
        QFETCH(Firmware, firmware);
        GaugeConnection rig(gaugeOptions(firmware));
        const QString version = rig.connection.identity()->fwVersion;
        CancelToken cancel;
        const QByteArray bytes = image(u"2.6.0"_s);
        // Asked from the event loop, as the Cancel button and Ctrl-C ask.
        const Watched watched = runUpdate(rig, bytes, cancel, [&](const QString &phase) {
            if (phase == u"upload")
                QMetaObject::invokeMethod(qApp, [cancel]() mutable { cancel.cancel(); }, Qt::QueuedConnection);
        });
        QCOMPARE(watched.result, FirmwareResult::error(CancelledError().message()));
        QVERIFY(!watched.phases.contains(u"reboot"_s));
        // Stopped after the piece or chunk under way, not at the end of the image.
        QVERIFY2(watched.uploaded <= 2048, qPrintable(QString::number(watched.uploaded)));
        QVERIFY(rig.connection.isConnected());
        QVERIFY(!rig.connection.error());

        // Nothing was left to flash: a restart now keeps the version.
        rig.clock.run(rig.connection.client()->reboot());
        rig.settle(20000);
        QCOMPARE(rig.gauge->firmwareVersion(), version);
        rig.connect();
        QCOMPARE(runUpdate(rig, image(u"2.6.0"_s)).result, FirmwareResult::updated(version, u"2.6.0"_s));
    }

    // A file that is no image ends the update before anything is sent.
    void refusesWhatIsNoImage_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::newRow("v2") << Firmware::V2;
        QTest::newRow("command line") << Firmware::CommandLineOnly;
    }

    void refusesWhatIsNoImage()
    {
        QFETCH(Firmware, firmware);
        GaugeConnection rig(gaugeOptions(firmware));
        const Watched watched = runUpdate(rig, "not a firmware image");
        QCOMPARE(watched.result.kind, u"error"_s);
        QCOMPARE(watched.result.reason, u"not_fwud"_s);
        QCOMPARE(watched.phases, QStringList({u"erase"_s, u"done"_s}));
        QVERIFY(rig.connection.isConnected());
    }

    // Another gauge answering where the updated one was is let go: the update
    // is not confirmed, and the result names the gauge that answered.
    void anotherGaugeInItsPlaceIsNotTheUpdatedOne()
    {
        GaugeConnection rig;
        SimOptions otherOptions;
        otherOptions.serialId = u"22222"_s;
        const auto other = std::make_shared<VirtualGauge>(rig.clock, otherOptions);
        const Watched watched = runUpdate(rig, image(u"2.6.0"_s), {}, [&](const QString &phase) {
            if (phase == u"reconnect")
                rig.link = [other](std::shared_ptr<VirtualGauge>) -> TransportPtr {
                    return std::make_shared<LoopbackTransport>(other, u"demo"_s);
                };
        });
        QCOMPARE(watched.result, FirmwareResult::lost(u"22222"_s));
        QCOMPARE(rig.connection.status(), Status::Disconnected);
        QVERIFY(!rig.connection.error());
    }

    // The user's Disconnect or Connect while a look for the restarted gauge
    // runs: the wait stops ("interrupted") and the user's choice holds, with no
    // error banner; a later look never reconnects behind the user's back.
    void connectionChangedDuringTheWait_data()
    {
        QTest::addColumn<bool>("connect");
        QTest::newRow("disconnect") << false;
        QTest::newRow("connect") << true;
    }

    void connectionChangedDuringTheWait()
    {
        QFETCH(bool, connect);
        GaugeConnection rig;
        std::optional<QCoro::Task<>> userAction;
        bool waiting = false;
        QObject::connect(&rig.connection, &ConnectionManager::statusChanged, [&] {
            if (!waiting || userAction || rig.connection.status() != Status::Connecting)
                return;
            userAction = connect ? rig.connection.connect(rig.link(rig.gauge)) : rig.connection.disconnect();
        });
        const Watched watched = runUpdate(rig, image(u"2.6.0"_s), {}, [&](const QString &phase) {
            waiting = phase == u"reconnect";
        });
        QVERIFY(userAction);
        rig.clock.run(std::move(*userAction));
        rig.settle(FirmwareUpdate::kUsbWaitMs);

        QCOMPARE(watched.result, FirmwareResult::interrupted());
        QVERIFY(!rig.connection.error());
        QCOMPARE(rig.connection.isConnected(), connect);
        if (connect)
            QCOMPARE(rig.connection.identity()->fwVersion, u"2.6.0"_s);
    }

    // While the image goes to the gauge the link stays the update's: Connect is
    // refused with a message, and a second update does not start.
    void theTransferKeepsTheLink()
    {
        GaugeConnection rig;
        std::optional<QCoro::Task<>> connect;
        std::optional<QCoro::Task<FirmwareResult>> second;
        std::optional<LinkError> refusal;
        const Watched watched = runUpdate(rig, image(u"2.6.0"_s), {}, [&](const QString &phase) {
            if (phase != u"upload" || connect)
                return;
            connect = rig.connection.connect(rig.link(rig.gauge));
            refusal = rig.connection.error();
            second = rig.connection.firmwareUpdate().update(image(u"2.7.0"_s));
        });
        QVERIFY(connect && second);
        QVERIFY(connect->isReady());
        QCOMPARE(refusal, LinkError::connectFailed(AppError(LocalizedText{u"conn.err.updating"_s, {}})));
        // The banner's text follows a change of language.
        const QString ukrainian = refusal->message();
        setLocale(u"en"_s);
        QCOMPARE(refusal->message(), translate(u"conn.err.updating"_s));
        QVERIFY(refusal->message() != ukrainian);
        setLocale(u"uk"_s);
        QVERIFY_THROWS_EXCEPTION(AppError, rig.clock.run(std::move(*second)));
        QCOMPARE(watched.result, FirmwareResult::updated(u"2.5.0"_s, u"2.6.0"_s));
        QVERIFY(rig.connection.isConnected());
        QCOMPARE(rig.gauge->firmwareVersion(), u"2.6.0"_s);
    }

    void needsAConnection()
    {
        GaugeConnection rig;
        rig.clock.run(rig.connection.disconnect());
        QVERIFY_THROWS_EXCEPTION(AppError, rig.clock.run(rig.connection.firmwareUpdate().update(image(u"2.6.0"_s))));
        QVERIFY(!rig.connection.firmwareUpdate().firmware());
    }

    // An upload slower than the refresh period sends no `info` between its requests.
    void theRefreshWaitsWhileBusy()
    {
        SimOptions options;
        options.lateAnswerMs = 1500;
        GaugeConnection rig(options);
        int infos = 0;
        QObject::connect(&rig.connection, &ConnectionManager::infoChanged, [&] { ++infos; });
        const qint64 start = rig.clock.now();
        qint64 uploadEnd = 0;
        const Watched watched = runUpdate(rig, VirtualGauge::firmwareImage(kModel, u"2.6.0"_s, 10000), {},
                                          [&](const QString &phase) {
                                              if (phase == u"reboot") {
                                                  uploadEnd = rig.clock.now();
                                                  QCOMPARE(infos, 0);
                                              }
                                          });
        QVERIFY(uploadEnd - start > ConnectionManager::kRefreshMs);
        QCOMPARE(watched.result, FirmwareResult::updated(u"2.5.0"_s, u"2.6.0"_s));
    }

    // The cable pulled at each phase: before the restart the update fails with
    // the closed link and the banner says so; afterwards the outcome is what the
    // gauge does. Either way another update then succeeds.
    void pulledCable_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("kind");
        for (const auto &[name, firmware] : {std::pair{"v2", Firmware::V2}, std::pair{"command line", Firmware::CommandLineOnly}}) {
            for (const char *phase : {"erase", "prepare", "upload", "finish"})
                QTest::addRow("%s, %s", name, phase) << firmware << QString::fromLatin1(phase) << u"error"_s;
            // The restart command never reached the gauge: it comes back as it was.
            QTest::addRow("%s, reboot", name) << firmware << u"reboot"_s << u"same"_s;
            QTest::addRow("%s, reconnect", name) << firmware << u"reconnect"_s << u"lost"_s;
        }
    }

    void pulledCable()
    {
        QFETCH(Firmware, firmware);
        QFETCH(QString, phase);
        QFETCH(QString, kind);
        GaugeConnection rig(gaugeOptions(firmware));
        const QString version = rig.connection.identity()->fwVersion;
        const QByteArray bytes = image(version == u"1.7.2" ? u"1.8.0"_s : u"2.6.0"_s);
        const Watched watched = runUpdate(rig, bytes, {}, [&](const QString &now) {
            if (now != phase)
                return;
            if (phase == u"reconnect")
                rig.reachable = false;
            else
                rig.gauge->pullCable();
        });
        QCOMPARE(watched.result.kind, kind);
        QVERIFY(!watched.bannerAfterRestart);
        if (kind == u"error") {
            QVERIFY(!watched.result.message.isEmpty());
            QCOMPARE(rig.connection.error()->kind, u"lost"_s);
        } else {
            QVERIFY(!rig.connection.error());
        }

        rig.reachable = true;
        rig.settle(20000);
        rig.connect();
        QVERIFY(rig.connection.isConnected());
        const FirmwareResult again = runUpdate(rig, bytes).result;
        QVERIFY2(again.kind == u"updated" || again.kind == u"same", qPrintable(again.kind + u' ' + again.message));
        QCOMPARE(rig.gauge->firmwareVersion(), bytes == image(u"1.8.0"_s) ? u"1.8.0"_s : u"2.6.0"_s);
    }

    // A gauge left in its bootloader is updated from there.
    void updateFromTheBootloaderAfterARejectedImage()
    {
        GaugeConnection rig;
        QCOMPARE(runUpdate(rig, image(u"2.6.0"_s, u"VG-200"_s)).result, FirmwareResult::inBootloader(u"2.4"_s));
        QCOMPARE(rig.connection.status(), Status::Disconnected);
        rig.connect();
        QVERIFY(rig.connection.identity()->isBootloader());
        QCOMPARE(runUpdate(rig, image(u"2.6.0"_s)).result, FirmwareResult::updated(std::nullopt, u"2.6.0"_s));
    }

    // The demo gauge of the connection menu is found again after its restart.
    void demoGaugeComesBack()
    {
        VirtualClock clock;
        DemoGauge demo(clock);
        ConnectionManager manager(
            clock, [&clock](TransportPtr transport, Silence silence) { return detectProtocol(std::move(transport), clock, silence); },
            [](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return TransportPtr(); });
        const DeviceCandidate candidate = demo.candidate();
        clock.run(manager.connect(clock.run(candidate.open()), candidate.reconnect));
        QCOMPARE(clock.run(manager.firmwareUpdate().update(image(u"2.6.0"_s))),
                 FirmwareResult::updated(u"2.5.0"_s, u"2.6.0"_s));
        QVERIFY(manager.v2());
        clock.run(manager.disconnect());
    }
};

QTEST_GUILESS_MAIN(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
