// SPDX-License-Identifier: MIT
#include "apperror.h"
#include "connectionmanager.h"
#include "linkerrors.h"
#include "protocoldetection.h"
#include "scriptedgauge.h"
#include "virtualclock.h"

#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using Status = ConnectionManager::Status;
using Firmware = ScriptedGauge::Firmware;

// Registers both enums with the meta-type system so QFETCH can carry them as columns in the
// data-driven tests below.
Q_DECLARE_METATYPE(TransportKind)
Q_DECLARE_METATYPE(ScriptedGauge::Firmware)

namespace {

// Error text given to every Bluetooth drop here; tests compare it back inside LinkError values, so
// only equality with this constant matters.
const QString kBleLost = u"Зв'язок Bluetooth розірвано"_s;
// Error text for a USB drop; the USB tests expect it wrapped as LinkError::lost(..., false).
const QString kUsbLost = u"Пристрій відключено"_s;
// Virtual length of one Bluetooth search: with the 1000 ms pause after an empty search,
// consecutive searches start 6000 + 1000 = 7000 ms apart, which the reconnection tests assert
// exactly.
constexpr qint64 kScanMs = 6000;

// A gauge on its own link.
struct Rig
{
    // Shared with the manager once connected, and possibly queued in m_finds, so one transport
    // object is seen by the test, the gauge and the manager alike.
    std::shared_ptr<ScriptedTransport> transport;
    // Scripted firmware answering on that transport; tests edit its info, periph and failures maps
    // to change what later requests return.
    std::shared_ptr<ScriptedGauge> gauge;
};

// Action for dropByDevice that breaks the link itself with the Bluetooth loss text and completes
// without suspending.
QCoro::Task<> dropLink(std::shared_ptr<ScriptedTransport> transport)
{
    transport->drop(kBleLost);
    co_return;
}

// Action for dropByDevice that fails; the co_return makes the function a coroutine, so the throw
// happens inside the task instead of when the action is called.
QCoro::Task<> failAction()
{
    throw AppError(u"bt: fail"_s);
    co_return;
}

} // namespace

// The one owner of the connection, over scripted gauges and the real protocol
// detection, in virtual time.
class TestConnectionManager : public QObject
{
    Q_OBJECT

private:
    // Drives every sleep and timer in the test; init creates a fresh one and cleanup destroys it
    // only after the manager.
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ConnectionManager> m_cm;
    // Each status emitted through statusChanged, in order; tests take its size before an action
    // and compare the tail with statusesSince.
    QList<Status> m_statuses;
    // Keeps every rig alive for the whole test, so transports handed to the manager or queued as
    // search results are not freed mid-test.
    QList<Rig> m_rigs;

    // The Bluetooth search: each search takes kScanMs and finds the next entry
    // (nothing once they run out).
    QList<std::optional<Rig>> m_finds;
    // Virtual start time of each Bluetooth search, used to check the spacing between searches.
    QList<qint64> m_searchTimes;
    // Manager status at the start of each search, showing what the user saw while searching.
    QList<Status> m_statusAtSearch;
    // Serial number each search asked for; a reconnection must ask for the lost gauge's number.
    QList<std::optional<QString>> m_searchedFor;
    // Calls to the serial-port search given to the manager in init; that search always finds
    // nothing.
    int m_serialSearches = 0;

    // Builds a transport and its gauge; a Bluetooth label embeds the serial number (default gives
    // "VG-100 · SN 01234") while USB uses a fixed port path, and the number goes into the gauge's
    // info so the identity reports it.
    Rig rig(TransportKind kind, Firmware firmware, const QString &sn = u"01234"_s)
    {
        const QString label = kind == TransportKind::Ble ? u"VG-100 · SN "_s + sn : u"/dev/ttyACM0"_s;
        auto transport = std::make_shared<ScriptedTransport>(kind, label);
        auto gauge = std::make_shared<ScriptedGauge>(transport, firmware);
        gauge->info.insert(u"sn"_s, sn);
        m_rigs.append({transport, gauge});
        return m_rigs.last();
    }

    // Fake Bluetooth search: records the call, spends kScanMs, then takes the next queued result;
    // an empty queue or a nullopt entry yields a null TransportPtr, meaning nothing was found.
    QCoro::Task<TransportPtr> search(std::optional<QString> sn)
    {
        m_searchTimes.append(m_clock->now());
        m_statusAtSearch.append(m_cm->status());
        m_searchedFor.append(sn);
        co_await m_clock->sleep(kScanMs);
        if (m_finds.isEmpty())
            co_return TransportPtr();
        const std::optional<Rig> found = m_finds.takeFirst();
        co_return found ? TransportPtr(found->transport) : TransportPtr();
    }

    // Wraps search as the reconnect callback a Bluetooth connection keeps; it captures this, so
    // the fixture outlives any use by the manager.
    DeviceCandidate::Reconnect bleSearch()
    {
        return [this](std::optional<QString> sn) { return search(std::move(sn)); };
    }

    // Runs the task to completion on the virtual clock and returns its value; exceptions reach the
    // caller, which QVERIFY_THROWS_EXCEPTION relies on.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return m_clock->run(std::move(task));
    }

    // Polls done every 50 virtual ms; returns false once limitMs has passed, so observed end times
    // are accurate only to one poll step.
    QCoro::Task<bool> until(std::function<bool()> done, qint64 limitMs)
    {
        const qint64 end = m_clock->now() + limitMs;
        while (!done()) {
            if (m_clock->now() >= end)
                co_return false;
            co_await m_clock->sleep(50);
        }
        co_return true;
    }

    // Lets virtual time run until the automatic reconnection has ended.
    bool reconnectionEnds(qint64 limitMs = 120000)
    {
        // The 120 s default lies well beyond the 30 s search window, so a false result means the
        // reconnection never ended.
        return run(until([this] { return m_cm->status() != Status::Reconnecting; }, limitMs));
    }

    // A Bluetooth gauge comes with its search for reconnection; a serial one uses the port search.
    bool connectTo(const Rig &rig)
    {
        // Only Bluetooth gets a search of its own for reconnection; a USB connection passes none.
        if (rig.transport->kind() == TransportKind::Ble)
            run(m_cm->connect(rig.transport, bleSearch()));
        else
            run(m_cm->connect(rig.transport));
        // True only if connect left the manager Connected; connect itself is not expected to throw
        // on failure.
        return m_cm->status() == Status::Connected;
    }

    // The link breaks under the connection.
    void lose(const Rig &rig, const QString &error)
    {
        // Drops the link, then advance(0) lets queued handlers run so the manager has reacted
        // before the next check, without moving virtual time.
        rig.transport->drop(error);
        m_clock->advance(0);
    }

    // "Reconnect" does nothing: no search, no time spent.
    bool retryRefused()
    {
        // True only if retryConnection returns false, no virtual time passes and no search of
        // either kind starts; tests use it to show there is no remembered lost link to retry, or
        // that one is already being handled.
        const qint64 at = m_clock->now();
        const auto searches = m_searchTimes.size() + m_serialSearches;
        return !run(m_cm->retryConnection()) && m_clock->now() == at
            && m_searchTimes.size() + m_serialSearches == searches;
    }

    // Statuses emitted from index from onward; pass m_statuses.size() taken before an action to
    // see only that action's changes.
    QList<Status> statusesSince(qsizetype from) const { return m_statuses.mid(from); }

private slots:
    void init()
    {
        // A fresh clock per test keeps virtual time starting from the same point in every test.
        m_clock = std::make_unique<VirtualClock>();
        VirtualClock *clock = m_clock.get();
        // The manager gets the clock, the real detectProtocol running on that same clock, and a
        // serial search that only counts calls.
        m_cm = std::make_unique<ConnectionManager>(
            *clock, [clock](TransportPtr transport, Silence silence) { return detectProtocol(std::move(transport), *clock, silence); },
            [this](std::optional<QString>) -> QCoro::Task<TransportPtr> {
                ++m_serialSearches;
                co_return TransportPtr();
            });
        // Appends the status read at emission time, so m_statuses holds the value after each
        // change.
        QObject::connect(m_cm.get(), &ConnectionManager::statusChanged, this,
                         [this] { m_statuses.append(m_cm->status()); });
    }

    void cleanup()
    {
        // Disconnects first so refresh and reconnection tasks stop while the clock still exists;
        // the manager is then reset before the clock because its detector lambda holds the clock
        // pointer.
        if (m_cm)
            run(m_cm->disconnect());
        m_cm.reset();
        m_statuses.clear();
        m_rigs.clear();
        m_finds.clear();
        m_searchTimes.clear();
        m_statusAtSearch.clear();
        m_searchedFor.clear();
        m_serialSearches = 0;
        m_clock.reset();
    }

    // One row per transport kind, with the label and the transportKind property string each should
    // report.
    void connectsToV2Gauge_data()
    {
        QTest::addColumn<TransportKind>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("kindName");
        QTest::newRow("usb") << TransportKind::Usb << "/dev/ttyACM0" << "usb";
        QTest::newRow("ble") << TransportKind::Ble << "VG-100 · SN 01234" << "ble";
    }

    void connectsToV2Gauge()
    {
        QFETCH(TransportKind, kind);
        QFETCH(QString, label);
        QFETCH(QString, kindName);
        const Rig gauge = rig(kind, Firmware::V2);
        // A battery level in the gauge's info must reach info()->bat as the number 80.
        gauge.gauge->info.insert(u"bat"_s, u"80"_s);

        QVERIFY(connectTo(gauge));
        // Exactly two status changes for a plain successful connect: Connecting, then Connected.
        QCOMPARE(m_statuses, (QList<Status>{Status::Connecting, Status::Connected}));
        QVERIFY(m_cm->identity());
        QCOMPARE(m_cm->identity()->mode, u"app"_s);
        QCOMPARE(m_cm->identity()->protocol, 2);
        QCOMPARE(m_cm->identity()->device, u"VG-100"_s);
        QCOMPARE(m_cm->identity()->serialId, u"01234"_s);
        QCOMPARE(m_cm->identity()->fwVersion, u"2.1.0"_s);
        QCOMPARE(m_cm->identity()->cliVersion, u"1.4"_s);
        QVERIFY(m_cm->v2());
        // For a v2 gauge, v2() and client() are the same object seen through two types.
        QVERIFY(std::static_pointer_cast<DeviceClient>(m_cm->v2()) == m_cm->client());
        QVERIFY(m_cm->info());
        QCOMPARE(m_cm->info()->sn, u"01234"_s);
        QCOMPARE(m_cm->info()->bat, 80);
        QCOMPARE(m_cm->label(), label);
        QCOMPARE(m_cm->property("transportKind").toString(), kindName);
        QVERIFY(!m_cm->error());
        // No periph capability: no accessory record and no charger.
        QVERIFY(!m_cm->periph());
        QVERIFY(!m_cm->charge());
        // Without periph in the capabilities the manager never sends that request.
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), 0);
    }

    // Bootloader rows expect empty serial and firmware version, as the command-line bootloader
    // reports neither.
    void connectsToCommandLineGauge_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("serialId");
        QTest::addColumn<QString>("fwVersion");
        QTest::newRow("first-generation firmware") << Firmware::CommandLineOnly << "app" << "01234" << "1.0.7";
        QTest::newRow("bootloader") << Firmware::Bootloader << "bootloader" << "" << "";
    }

    // Command-line gauges get a protocol 1 client and no v2 client; info() stays empty since only
    // the v2 path fills it.
    void connectsToCommandLineGauge()
    {
        QFETCH(Firmware, firmware);
        QFETCH(QString, mode);
        QFETCH(QString, serialId);
        QFETCH(QString, fwVersion);
        const Rig gauge = rig(TransportKind::Usb, firmware);

        QVERIFY(connectTo(gauge));
        QVERIFY(m_cm->identity());
        QCOMPARE(m_cm->identity()->protocol, 1);
        QCOMPARE(m_cm->identity()->mode, mode);
        QCOMPARE(m_cm->identity()->device, u"VG-100"_s);
        QCOMPARE(m_cm->identity()->serialId, serialId);
        QCOMPARE(m_cm->identity()->fwVersion, fwVersion);
        QVERIFY(m_cm->client());
        QCOMPARE(m_cm->client()->protocol(), 1);
        QVERIFY(!m_cm->v2());
        QVERIFY(!m_cm->info());
        QVERIFY(!m_cm->periph());
        QVERIFY(!m_cm->error());
        QCOMPARE(m_cm->property("transportKind").toString(), u"usb"_s);
    }

    // openError makes the transport fail to open with that text; refused names a v2 request the
    // gauge answers with fail; message is the text expected inside connectFailed.
    void failedConnectSetsConnectError_data()
    {
        QTest::addColumn<TransportKind>("kind");
        QTest::addColumn<Firmware>("firmware");
        QTest::addColumn<QString>("openError");
        QTest::addColumn<QString>("refused"); // a v2 request the gauge refuses
        QTest::addColumn<QString>("message");
        QTest::newRow("port does not open") << TransportKind::Usb << Firmware::V2 << "Порт зайнятий" << ""
                                            << "Порт зайнятий";
        // A silent gauge yields different messages by transport, as detection differs between USB
        // and Bluetooth.
        QTest::newRow("silent over usb") << TransportKind::Usb << Firmware::Silent << "" << ""
                                         << "Пристрій не відповідає як товщиномір VG";
        QTest::newRow("silent over ble") << TransportKind::Ble << Firmware::Silent << "" << ""
                                         << "Прилад не відповів на \"proto 2\"";
        // The refused info request surfaces as the request name and the gauge's failure text
        // joined: "info" and "fail" give "info: fail".
        QTest::newRow("info refused") << TransportKind::Usb << Firmware::V2 << "" << "info" << "info: fail";
    }

    void failedConnectSetsConnectError()
    {
        QFETCH(TransportKind, kind);
        QFETCH(Firmware, firmware);
        QFETCH(QString, openError);
        QFETCH(QString, refused);
        QFETCH(QString, message);
        const Rig gauge = rig(kind, firmware);
        if (!openError.isEmpty())
            gauge.transport->openError = openError;
        if (!refused.isEmpty())
            gauge.gauge->failures.insert(refused, u"fail"_s);

        // Every row passes a Bluetooth search, even for USB; the failed connect must still leave
        // nothing to retry, which retryRefused checks at the end.
        run(m_cm->connect(gauge.transport, bleSearch()));
        // A failed connect shows Connecting then Disconnected, never Connected.
        QCOMPARE(m_statuses, (QList<Status>{Status::Connecting, Status::Disconnected}));
        QCOMPARE(m_cm->error(), LinkError::connectFailed(AppError(message)));
        QVERIFY(!m_cm->identity());
        QVERIFY(!m_cm->client());
        QVERIFY(!m_cm->v2());
        QVERIFY(!m_cm->info());
        // The label and kind of the failed transport stay, so the failure can be shown against it.
        QCOMPARE(m_cm->label(), gauge.transport->label());
        QCOMPARE(m_cm->transportKind(), kind);
        QVERIFY(!gauge.transport->isOpen());
        // A failed connection is no lost link: nothing to retry.
        QVERIFY(retryRefused());
    }

    // Wraps the scripted writer: the gauge still answers, and when the written bytes contain "
    // info" the link is dropped on the next event-loop turn, so the answer arrives but the
    // handshake cannot finish.
    void linkLostDuringHandshakeIsNoConnection()
    {
        const Rig gauge = rig(TransportKind::Usb, Firmware::V2);
        // The link goes right after the gauge answered `info`, before the handshake returns.
        const auto answer = gauge.transport->onWrite;
        // A weak pointer, since the callback is stored in the transport itself and a shared one
        // would keep the transport alive through its own member.
        const std::weak_ptr<ScriptedTransport> transport = gauge.transport;
        gauge.transport->onWrite = [answer, transport](const QByteArray &bytes) {
            answer(bytes);
            if (bytes.contains(" info"))
                QTimer::singleShot(0, [transport] {
                    if (const auto t = transport.lock())
                        t->drop(kUsbLost);
                });
        };

        run(m_cm->connect(gauge.transport));
        QCOMPARE(m_cm->status(), Status::Disconnected);
        // A link lost mid-handshake counts as a failed connect carrying DisconnectedError, not as
        // a lost connection.
        QCOMPARE(m_cm->error(), LinkError::connectFailed(DisconnectedError()));
        QVERIFY(!m_cm->client());
        QVERIFY(!m_cm->identity());
        QVERIFY(!m_cm->v2());
    }

    // Connecting while connected must close and restore the first gauge before opening the second.
    void connectWhileConnectedClosesFirst()
    {
        const Rig first = rig(TransportKind::Usb, Firmware::V2);
        const Rig second = rig(TransportKind::Usb, Firmware::V2, u"22222"_s);
        QVERIFY(connectTo(first));
        const auto before = m_statuses.size();

        QVERIFY(connectTo(second));
        QVERIFY(!first.transport->isOpen());
        // "proto 1" is what returns a v2 gauge to its command line.
        QVERIFY(first.gauge->commands().contains(u"proto 1"_s)); // put back on its command line
        QVERIFY(!first.gauge->inV2());
        // Exactly Disconnected, Connecting, Connected, in that order, for the switch.
        QCOMPARE(statusesSince(before), (QList<Status>{Status::Disconnected, Status::Connecting, Status::Connected}));
        QCOMPARE(m_cm->identity()->serialId, u"22222"_s);
        QVERIFY(second.transport->isOpen());
    }

    void disconnectRestoresGauge_data()
    {
        QTest::addColumn<Firmware>("firmware");
        // A v2 gauge ends with "proto 1"; a command-line gauge ends with "echo on".
        QTest::addColumn<QString>("restore"); // the last line the gauge receives
        QTest::newRow("v2") << Firmware::V2 << "proto 1";
        QTest::newRow("command line") << Firmware::CommandLineOnly << "echo on";
    }

    void disconnectRestoresGauge()
    {
        QFETCH(Firmware, firmware);
        QFETCH(QString, restore);
        const Rig gauge = rig(TransportKind::Usb, firmware);
        QVERIFY(connectTo(gauge));
        const auto before = m_statuses.size();

        run(m_cm->disconnect());
        QCOMPARE(gauge.gauge->commands().last(), restore);
        QVERIFY(!gauge.gauge->inV2());
        QVERIFY(!gauge.transport->isOpen());
        // A user disconnect emits only Disconnected and sets no error.
        QCOMPARE(statusesSince(before), (QList<Status>{Status::Disconnected}));
        QVERIFY(!m_cm->error());
        QVERIFY(!m_cm->identity());
        QVERIFY(!m_cm->client());
        QVERIFY(!m_cm->v2());
        QVERIFY(!m_cm->info());
        // The last transport stays named.
        QCOMPARE(m_cm->label(), u"/dev/ttyACM0"_s);
        QCOMPARE(m_cm->transportKind(), TransportKind::Usb);
        // A deliberate disconnect leaves no lost link, so retry does nothing.
        QVERIFY(retryRefused());
    }

    void usbLossShowsLostWithoutReconnecting_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::newRow("v2") << Firmware::V2;
        QTest::newRow("command line") << Firmware::CommandLineOnly;
    }

    // Losing a USB link reports a loss that cannot be retried and starts no search.
    void usbLossShowsLostWithoutReconnecting()
    {
        QFETCH(Firmware, firmware);
        const Rig gauge = rig(TransportKind::Usb, firmware);
        QVERIFY(connectTo(gauge));

        lose(gauge, kUsbLost);
        QCOMPARE(m_cm->status(), Status::Disconnected);
        // The false flag marks a loss with no automatic or manual reconnection.
        QCOMPARE(m_cm->error(), LinkError::lost(AppError(kUsbLost), false));
        QVERIFY(!m_cm->identity());
        QVERIFY(!m_cm->client());
        QCOMPARE(m_cm->label(), u"/dev/ttyACM0"_s);

        // Two virtual minutes pass without a single serial search.
        m_clock->advance(120000);
        QCOMPARE(m_serialSearches, 0);
        QCOMPARE(m_cm->status(), Status::Disconnected);
        QVERIFY(retryRefused());
        // clearError removes the loss banner without connecting.
        m_cm->clearError();
        QVERIFY(!m_cm->error());
    }

    // Bluetooth loss: the first search finds nothing, the second finds a transport with the same
    // serial number, and the manager reconnects.
    void bluetoothLossReconnectsToSameGauge()
    {
        const Rig gauge = rig(TransportKind::Ble, Firmware::V2);
        const Rig again = rig(TransportKind::Ble, Firmware::V2);
        QVERIFY(connectTo(gauge));
        const auto before = m_statuses.size();
        // Results are consumed in order, one per search.
        m_finds = {std::nullopt, again}; // the first search finds nothing

        const qint64 lostAt = m_clock->now();
        lose(gauge, kBleLost);
        // The status goes straight to Reconnecting, with no error shown while the search runs.
        QCOMPARE(m_cm->status(), Status::Reconnecting);
        QVERIFY(!m_cm->error());
        QVERIFY(retryRefused()); // one reconnection at a time
        QVERIFY(reconnectionEnds());

        QCOMPARE(m_cm->status(), Status::Connected);
        QVERIFY(!m_cm->error());
        QCOMPARE(m_cm->identity()->serialId, u"01234"_s);
        QVERIFY(m_cm->v2());
        QCOMPARE(m_cm->client()->isConnected(), true);
        QVERIFY(again.transport->isOpen());
        // Both searches ask for the lost gauge's serial number.
        QCOMPARE(m_searchedFor, (QList<std::optional<QString>>{u"01234"_s, u"01234"_s}));
        // A search that finds nothing is followed by the 1 s pause.
        QCOMPARE(m_searchTimes, (QList<qint64>{lostAt, lostAt + kScanMs + 1000}));
        const QList<Status> statuses = statusesSince(before);
        QVERIFY(statuses.contains(Status::Reconnecting));
        QCOMPARE(statuses.last(), Status::Connected);
        // Reconnection never passes through Connecting, so the UI keeps the reconnecting state
        // throughout.
        QVERIFY(!statuses.contains(Status::Connecting));

        // Once reconnected, the lost link is forgotten.
        run(m_cm->disconnect());
        QVERIFY(retryRefused());
    }

    // A found gauge with a different serial number is opened, identified and dropped, and the
    // search goes on to the right one.
    void bluetoothReconnectionRejectsAnotherGauge()
    {
        const Rig gauge = rig(TransportKind::Ble, Firmware::V2);
        const Rig stranger = rig(TransportKind::Ble, Firmware::V2, u"99999"_s);
        const Rig again = rig(TransportKind::Ble, Firmware::V2);
        QVERIFY(connectTo(gauge));
        m_finds = {stranger, again};

        lose(gauge, kBleLost);
        QVERIFY(reconnectionEnds());

        QCOMPARE(m_cm->status(), Status::Connected);
        QCOMPARE(m_cm->identity()->serialId, u"01234"_s);
        QVERIFY(!m_cm->error());
        // One info request is how the stranger was identified before being closed.
        QCOMPARE(stranger.gauge->requestCount(u"info"_s), 1); // it was asked, then let go
        QVERIFY(!stranger.transport->isOpen());
        QVERIFY(again.transport->isOpen());
        QCOMPARE(m_searchTimes.size(), 2);
        // The search goes on as a reconnection: never shown as disconnected meanwhile.
        QCOMPARE(m_statusAtSearch, (QList<Status>{Status::Reconnecting, Status::Reconnecting}));
    }

    // Five queued gauges all fail to open, so every search attempt fails until the 30 s window
    // closes.
    void bluetoothReconnectionGivesUpThenRetrySucceeds()
    {
        const Rig gauge = rig(TransportKind::Ble, Firmware::V2);
        QVERIFY(connectTo(gauge));
        // Each search finds a gauge that refuses the link.
        for (int i = 0; i < 5; ++i) {
            const Rig refusing = rig(TransportKind::Ble, Firmware::V2);
            refusing.transport->openError = u"Пристрій недоступний"_s;
            m_finds.append(refusing);
        }

        const qint64 lostAt = m_clock->now();
        lose(gauge, kBleLost);
        QVERIFY(reconnectionEnds());
        const qint64 gaveUpAt = m_clock->now();

        QCOMPARE(m_cm->status(), Status::Disconnected);
        // The give-up error keeps the last open failure text and the retry flag true, so the user
        // can try again.
        QCOMPARE(m_cm->error(), LinkError::lost(AppError(u"Пристрій недоступний"_s), true));
        QVERIFY(!m_cm->identity());
        // Searches every 7 s (6 s search, 1 s pause) while inside the 30 s window.
        QCOMPARE(m_searchTimes, (QList<qint64>{lostAt, lostAt + 7000, lostAt + 14000, lostAt + 21000, lostAt + 28000}));
        QVERIFY(gaveUpAt >= lostAt + 30000);
        // The search begun at 28000 runs to 34000 and may pause until 35000; the bound adds room
        // for that and the 50 ms poll step.
        QVERIFY(gaveUpAt < lostAt + 37000 + 100);

        // A shorter window of its own; nothing found, so it gives up again.
        m_searchTimes.clear();
        const qint64 retriedAt = m_clock->now();
        // A 10 s window: searches at 0 and 7000 ms; 14000 would exceed 10000, so it stops and
        // returns false.
        QVERIFY(!run(m_cm->retryConnection(10000)));
        QCOMPARE(m_searchTimes, (QList<qint64>{retriedAt, retriedAt + 7000}));
        QCOMPARE(m_cm->status(), Status::Disconnected);
        // Nothing was found at all this time, so the loss carries no error text, only the retry
        // flag.
        QCOMPARE(m_cm->error(), LinkError::lost(std::nullopt, true));

        // "Reconnect" finds the gauge.
        const Rig again = rig(TransportKind::Ble, Firmware::V2);
        m_finds = {again};
        const auto before = m_statuses.size();
        // With a gauge queued, retryConnection returns true, emitting Reconnecting first and
        // ending Connected.
        QVERIFY(run(m_cm->retryConnection()));
        QCOMPARE(m_cm->status(), Status::Connected);
        QVERIFY(!m_cm->error());
        QCOMPARE(m_cm->identity()->serialId, u"01234"_s);
        QCOMPARE(statusesSince(before).first(), Status::Reconnecting);
        QVERIFY(retryRefused()); // connected: nothing to do
    }

    // Cancelling and disconnecting must both end the reconnection quietly.
    void stoppingReconnectionEndsWithoutError_data()
    {
        QTest::addColumn<bool>("byDisconnect");
        QTest::newRow("cancel") << false;
        QTest::newRow("disconnect") << true;
    }

    void stoppingReconnectionEndsWithoutError()
    {
        QFETCH(bool, byDisconnect);
        const Rig gauge = rig(TransportKind::Ble, Firmware::V2);
        const Rig again = rig(TransportKind::Ble, Firmware::V2);
        QVERIFY(connectTo(gauge));
        // The queued transport would be found by the one search, but the stop comes first, so it
        // is never opened.
        m_finds = {again}; // found by the search that is cut short

        lose(gauge, kBleLost);
        QCOMPARE(m_cm->status(), Status::Reconnecting);
        if (byDisconnect) {
            // disconnect completes only after the reconnection task has stopped.
            run(m_cm->disconnect()); // returns once the reconnection has stopped
        } else {
            m_cm->cancelReconnect();
            QVERIFY(reconnectionEnds());
        }

        QCOMPARE(m_cm->status(), Status::Disconnected);
        QVERIFY(!m_cm->error());
        QVERIFY(!m_cm->client());
        QCOMPARE(again.transport->openCount(), 0);
        // Exactly one search started, and a further minute starts none.
        QCOMPARE(m_searchTimes.size(), 1);
        m_clock->advance(60000);
        QCOMPARE(m_searchTimes.size(), 1);
        QVERIFY(retryRefused()); // the lost link is forgotten
    }

    // Whether the reconnection is running or has given up, connecting elsewhere forgets the lost
    // link.
    void connectForgetsLostLink_data()
    {
        QTest::addColumn<bool>("gaveUp");
        QTest::newRow("while reconnecting") << false;
        QTest::newRow("after giving up") << true;
    }

    void connectForgetsLostLink()
    {
        QFETCH(bool, gaveUp);
        const Rig gauge = rig(TransportKind::Ble, Firmware::V2);
        const Rig other = rig(TransportKind::Usb, Firmware::V2, u"22222"_s);
        QVERIFY(connectTo(gauge));

        lose(gauge, kBleLost);
        QCOMPARE(m_cm->status(), Status::Reconnecting);
        if (gaveUp) {
            QVERIFY(reconnectionEnds());
            // With nothing queued every search finds nothing, so giving up leaves a retryable
            // loss.
            QCOMPARE(m_cm->error()->retry, true);
        }
        const auto searches = m_searchTimes.size();
        QVERIFY(connectTo(other));
        QCOMPARE(m_cm->identity()->serialId, u"22222"_s);
        QVERIFY(!m_cm->error());
        m_clock->advance(60000);
        // No search resumes after connecting to the other gauge.
        QCOMPARE(m_searchTimes.size(), searches);
        QCOMPARE(m_cm->status(), Status::Connected);

        run(m_cm->disconnect());
        QVERIFY(retryRefused());
    }

    // A link dropped as part of a gauge action is expected, not a loss, whether the action drops
    // it or fails.
    void dropByDeviceEndsWithoutLostBanner_data()
    {
        QTest::addColumn<bool>("actionFails");
        QTest::newRow("gauge drops the link") << false;
        QTest::newRow("action fails") << true;
    }

    void dropByDeviceEndsWithoutLostBanner()
    {
        QFETCH(bool, actionFails);
        const Rig gauge = rig(TransportKind::Ble, Firmware::V2);
        QVERIFY(connectTo(gauge));
        const auto transport = gauge.transport;

        // Both rows expect dropByDevice to finish without an exception reaching the test.
        run(m_cm->dropByDevice([transport, actionFails] { return actionFails ? failAction() : dropLink(transport); }));
        QCOMPARE(m_cm->status(), Status::Disconnected);
        QVERIFY(!m_cm->error());
        QVERIFY(!m_cm->client());
        QVERIFY(!gauge.transport->isOpen());
        m_clock->advance(60000);
        // No reconnection search, even after a minute.
        QVERIFY(m_searchTimes.isEmpty());
        QVERIFY(retryRefused());

        // Afterwards a loss is a loss again.
        const Rig next = rig(TransportKind::Ble, Firmware::V2);
        QVERIFY(connectTo(next));
        lose(next, kBleLost);
        QCOMPARE(m_cm->status(), Status::Reconnecting);
        run(m_cm->disconnect());
    }

    // Every mix of battery reporting and periph capability, since each enables its own periodic
    // request.
    void periodicRefresh_data()
    {
        QTest::addColumn<bool>("battery");
        QTest::addColumn<bool>("periph");
        QTest::newRow("neither") << false << false;
        QTest::newRow("battery") << true << false;
        QTest::newRow("periph") << false << true;
        QTest::newRow("both") << true << true;
    }

    void periodicRefresh()
    {
        QFETCH(bool, battery);
        QFETCH(bool, periph);
        const Rig gauge = rig(TransportKind::Usb, Firmware::V2);
        if (battery)
            gauge.gauge->info.insert(u"bat"_s, u"80"_s);
        if (periph) {
            // Appends periph to the gauge's capability list, enabling periph requests and events.
            gauge.gauge->info[u"caps"_s] += u",periph"_s;
            gauge.gauge->periph = {{u"chg"_s, u"charging"_s}, {u"conn"_s, u"periph_led"_s}};
        }
        QVERIFY(connectTo(gauge));
        // Lets the first periph read, started right after connecting, complete.
        m_clock->advance(0);
        QCOMPARE(gauge.gauge->requestCount(u"info"_s), 1);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), periph ? 1 : 0); // read once at once

        // The gauge's report changes; the manager sees it on the next tick.
        gauge.gauge->info.insert(u"bat"_s, u"55"_s);
        gauge.gauge->info.insert(u"fw"_s, u"2.2.0"_s);
        gauge.gauge->periph.insert(u"conn"_s, u"periph_uart"_s);
        // At 59000 ms nothing is refreshed yet; the next 1000 ms reach the 60 s period and trigger
        // one round.
        m_clock->advance(59000);
        QCOMPARE(gauge.gauge->requestCount(u"info"_s), 1);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), periph ? 1 : 0);
        m_clock->advance(1000);
        // info is refreshed only when the gauge reports a battery; otherwise the count stays at
        // the connect request.
        QCOMPARE(gauge.gauge->requestCount(u"info"_s), battery ? 2 : 1);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), periph ? 2 : 0);
        m_clock->advance(60000);
        QCOMPARE(gauge.gauge->requestCount(u"info"_s), battery ? 3 : 1);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), periph ? 3 : 0);

        // New values arrive only through refreshed info; without a battery, fw keeps its value
        // from connection.
        QCOMPARE(m_cm->info()->bat, battery ? std::optional<int>(55) : std::nullopt);
        QCOMPARE(m_cm->info()->fw, battery ? u"2.2.0"_s : u"2.1.0"_s);
        // The identity is fixed at connection even when refreshed info reports a new firmware
        // version.
        QCOMPARE(m_cm->identity()->fwVersion, u"2.1.0"_s); // the identity stays as at connection
        if (periph)
            QCOMPARE(m_cm->periph()->value(u"conn"_s), u"periph_uart"_s);
        else
            QVERIFY(!m_cm->periph());

        // Nothing more once disconnected.
        run(m_cm->disconnect());
        const int infos = gauge.gauge->requestCount(u"info"_s);
        const int periphs = gauge.gauge->requestCount(u"periph"_s);
        // After disconnect, two virtual minutes bring no requests.
        m_clock->advance(120000);
        QCOMPARE(gauge.gauge->requestCount(u"info"_s), infos);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), periphs);
    }

    // Periodic refreshes that fail keep the last good values and raise no error; an explicit
    // refreshInfo passes the failure on.
    void failedRefreshKeepsValues()
    {
        const Rig gauge = rig(TransportKind::Usb, Firmware::V2);
        gauge.gauge->info.insert(u"bat"_s, u"80"_s);
        gauge.gauge->info[u"caps"_s] += u",periph"_s;
        gauge.gauge->periph = {{u"chg"_s, u"done"_s}, {u"chg_lim"_s, u"none"_s}};
        QVERIFY(connectTo(gauge));
        m_clock->advance(0);
        const V2Fields periph = *m_cm->periph();
        const DeviceInfo info = *m_cm->info();

        gauge.gauge->failures = {{u"info"_s, u"fail"_s}, {u"periph"_s, u"fail"_s}};
        m_clock->advance(60000);
        // Two periph requests prove the failing refresh was actually attempted.
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), 2);
        QCOMPARE(*m_cm->periph(), periph);
        QCOMPARE(*m_cm->info(), info);
        QCOMPARE(m_cm->status(), Status::Connected);
        QVERIFY(!m_cm->error());

        // refreshInfo on request passes the failure on.
        QVERIFY_THROWS_EXCEPTION(DeviceError, run(m_cm->refreshInfo()));
    }

    // A periph event is merged into the last record the gauge reported, triggers an immediate
    // refresh, and schedules one follow-up read 6 s after the last event.
    void periphEventsMergeAndFollowUp()
    {
        const Rig gauge = rig(TransportKind::Usb, Firmware::V2);
        gauge.gauge->info[u"caps"_s] += u",periph"_s;
        gauge.gauge->periph = {{u"chg"_s, u"charging"_s},
                               {u"chg_lim"_s, u"500"_s},
                               {u"chg_lost"_s, u"0"_s},
                               {u"conn"_s, u"periph_led"_s}};
        QVERIFY(connectTo(gauge));
        m_clock->advance(0);
        QCOMPARE(*m_cm->periph(), gauge.gauge->periph);
        // chg_lim of 500 becomes the charger limit in mA.
        QCOMPARE(m_cm->charge()->limitMa, 500);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), 1);

        // The refreshes fail for now, so the merged records stay visible.
        gauge.gauge->failures.insert(u"periph"_s, u"fail"_s);
        gauge.gauge->sendEvent(u"! periph conn=periph_encoder acc_name=Enc"_s);
        m_clock->advance(0);
        const V2Fields merged{{u"chg"_s, u"charging"_s},
                              {u"chg_lim"_s, u"500"_s},
                              {u"chg_lost"_s, u"0"_s},
                              {u"conn"_s, u"periph_encoder"_s},
                              {u"acc_name"_s, u"Enc"_s}};
        // conn is replaced and acc_name added on top of the stored record.
        QCOMPARE(*m_cm->periph(), merged);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), 2); // refreshed at once

        m_clock->advance(2000);
        gauge.gauge->sendEvent(u"! periph conn=periph_uart"_s);
        m_clock->advance(0);
        const V2Fields mergedAgain{{u"chg"_s, u"charging"_s},
                                   {u"chg_lim"_s, u"500"_s},
                                   {u"chg_lost"_s, u"0"_s},
                                   {u"conn"_s, u"periph_uart"_s}};
        // acc_name is gone: this event merges into the last reported record, not into the previous
        // merge.
        QCOMPARE(*m_cm->periph(), mergedAgain);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), 3);

        // One follow-up, 6 s after the last event; its answer replaces the whole record.
        gauge.gauge->failures.clear();
        gauge.gauge->periph = {{u"conn"_s, u"periph_light"_s}};
        // The last event came at 2000 ms, moving the follow-up from 6000 to 8000; after 5999 more
        // ms it has not fired, and the next 1 ms fires it.
        m_clock->advance(5999);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), 3);
        m_clock->advance(1);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), 4);
        // The follow-up answer replaces the whole record; without chg there is no charge().
        QCOMPARE(*m_cm->periph(), gauge.gauge->periph);
        QVERIFY(!m_cm->charge());
        // Only one follow-up; no further reads in the next 20 s.
        m_clock->advance(20000);
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), 4);

        // Without a charger state before, the event stands alone.
        gauge.gauge->failures.insert(u"periph"_s, u"fail"_s);
        gauge.gauge->sendEvent(u"! periph conn=periph_pyro chg_lim=100"_s);
        m_clock->advance(0);
        // The stored record held only conn, so the event's conn and chg_lim make up the whole
        // result, and chg_lim alone yields no charge().
        QCOMPARE(*m_cm->periph(), (V2Fields{{u"conn"_s, u"periph_pyro"_s}, {u"chg_lim"_s, u"100"_s}}));
        QVERIFY(!m_cm->charge());
    }

    // Without the periph capability, periph events are ignored and never cause a request.
    void periphEventIgnoredWithoutCapability()
    {
        const Rig gauge = rig(TransportKind::Usb, Firmware::V2);
        QVERIFY(connectTo(gauge));
        gauge.gauge->sendEvent(u"! periph conn=periph_led chg=ready"_s);
        m_clock->advance(10000);
        QVERIFY(!m_cm->periph());
        QCOMPARE(gauge.gauge->requestCount(u"periph"_s), 0);
    }

    void clockOfTheGauge_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::addColumn<QStringList>("sent");
        // read is the expected readTime answer; empty when the protocol has no read.
        QTest::addColumn<QString>("read"); // empty: nothing with protocol v1
        QTest::newRow("v2") << Firmware::V2 << QStringList{u"datetime 2026-01-02T03:04:05"_s}
                            << "2026-12-13T10:20:30";
        // The command line takes date and time as two commands in their own formats.
        QTest::newRow("command line") << Firmware::CommandLineOnly
                                      << QStringList{u"set_date 02.01.26"_s, u"set_time 03:04:05"_s} << "";
    }

    void clockOfTheGauge()
    {
        QFETCH(Firmware, firmware);
        QFETCH(QStringList, sent);
        QFETCH(QString, read);
        const Rig gauge = rig(TransportKind::Usb, firmware);
        QVERIFY(connectTo(gauge));

        const qsizetype before = gauge.gauge->commands().size();
        run(m_cm->setTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))));
        // Exactly the listed commands follow the setTime call.
        QCOMPARE(gauge.gauge->commands().mid(before), sent);
        const std::optional<QString> time = run(m_cm->readTime());
        QCOMPARE(time.value_or(QString()), read);
        // A value is returned only by the v2 gauge.
        QCOMPARE(time.has_value(), !read.isEmpty());
    }

    void clockWithoutConnection()
    {
        // Without a connection setTime throws an error named DisconnectedError, while readTime and
        // refreshInfo return quietly.
        try {
            run(m_cm->setTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))));
            QFAIL("setTime without a connection succeeded");
        } catch (const AppError &error) {
            QCOMPARE(error.name(), u"DisconnectedError"_s);
        }
        QVERIFY(!run(m_cm->readTime()));
        run(m_cm->refreshInfo()); // nothing to refresh, no failure
    }

    void listensToV2Gauge()
    {
        const Rig gauge = rig(TransportKind::Usb, Firmware::V2);
        QVERIFY(connectTo(gauge));
        int liveChanges = 0;
        QObject::connect(m_cm.get(), &ConnectionManager::liveChanged, this, [&liveChanges] { ++liveChanges; });
        // No live parameters until listening starts.
        QVERIFY(!m_cm->live().params);

        run(m_cm->startListen());
        QVERIFY(m_cm->listening());
        QCOMPARE(m_cm->live().params, (LiveParams{5920, 1, 0}));
        m_cm->startRecording();
        QCOMPARE(m_cm->recording()->count, 0);
        // Readings with seq 1 then 4; the jump means 2 were missed.
        gauge.gauge->sendEvent(u"! m t=1000 seq=1"_s);
        gauge.gauge->sendEvent(u"! nc"_s);
        gauge.gauge->sendEvent(u"! m t=1010 seq=4 v=6000 p=2 e=1"_s);
        gauge.gauge->sendEvent(u"! cfg v=6100 p=2 e=1"_s);
        m_clock->advance(0);
        QVERIFY(liveChanges >= 4);
        const LiveState live = m_cm->property("live").value<LiveState>();
        QCOMPARE(live.value, 1010);
        // Stats count only the two readings; the value is the latest, 1010.
        QCOMPARE(live.stats->n, 2);
        QCOMPARE(live.missed, 2);
        QCOMPARE(live.history.size(), 3);
        // The cfg event sets the parameters directly: v, p and e in order.
        QCOMPARE(live.params, (LiveParams{6100, 2, 1}));
        QCOMPARE(m_cm->property("recording").value<LiveRecording>().count, 3);

        // Refreshing sends "live on" again and takes the parameters from the answer.
        run(m_cm->refreshLiveParams());
        QCOMPARE(m_cm->live().params, (LiveParams{5920, 1, 0}));
        run(m_cm->stopListen());
        QVERIFY(!m_cm->listening());
        QCOMPARE(gauge.gauge->commands().filter(u"live "_s), (QStringList{u"live on"_s, u"live on"_s, u"live off"_s}));
        // Ignored when not listening: the live request count stays 3.
        run(m_cm->refreshLiveParams()); // only while listening
        QCOMPARE(gauge.gauge->requestCount(u"live"_s), 3);
        QCOMPARE(m_cm->live().value, 1010); // the last state stays on screen after Stop
        // A reading still on its way after Stop is not counted; a parameter change still shows.
        gauge.gauge->sendEvent(u"! m t=1500 seq=5"_s);
        gauge.gauge->sendEvent(u"! cfg v=6200 p=2 e=1"_s);
        m_clock->advance(0);
        QCOMPARE(m_cm->live().value, 1010);
        QCOMPARE(m_cm->live().history.size(), 3);
        QCOMPARE(m_cm->live().params, (LiveParams{6200, 2, 1}));

        // Starting again begins from zero; closing drops the recording and the state.
        run(m_cm->startListen());
        QVERIFY(!m_cm->live().stats);
        QVERIFY(m_cm->recording());
        run(m_cm->disconnect());
        QVERIFY(!m_cm->listening());
        QVERIFY(!m_cm->recording());
        QVERIFY(m_cm->live() == LiveState());
    }

    void failedStartLeavesListeningOff_data()
    {
        QTest::addColumn<Firmware>("firmware");
        QTest::addColumn<bool>("refused");
        QTest::newRow("v2 gauge refuses") << Firmware::V2 << true;
        QTest::newRow("first-generation firmware") << Firmware::CommandLineOnly << false;
    }

    void failedStartLeavesListeningOff()
    {
        QFETCH(Firmware, firmware);
        QFETCH(bool, refused);
        // Neither call needs a connection; both must return quietly.
        run(m_cm->startListen()); // nothing without a connection
        run(m_cm->stopListen());
        const Rig gauge = rig(TransportKind::Usb, firmware);
        if (refused)
            gauge.gauge->failures.insert(u"live"_s, u"busy"_s);
        QVERIFY(connectTo(gauge));
        // A refused "live" request throws and leaves listening off; a command-line gauge listens
        // but reports no parameters.
        try {
            run(m_cm->startListen());
            QVERIFY(!refused);
            QVERIFY(m_cm->listening());
            QVERIFY(!m_cm->live().params); // the command line reports no parameters
        } catch (const AppError &) {
            QVERIFY(refused);
            QVERIFY(!m_cm->listening());
        }
    }

    // Listening before a Bluetooth loss is started again on the new link, with fresh state.
    void bluetoothReconnectionListensAgain()
    {
        const Rig gauge = rig(TransportKind::Ble, Firmware::V2);
        const Rig again = rig(TransportKind::Ble, Firmware::V2);
        QVERIFY(connectTo(gauge));
        run(m_cm->startListen());
        m_cm->startRecording();
        gauge.gauge->sendEvent(u"! m t=1000"_s);
        m_clock->advance(0);
        QCOMPARE(m_cm->live().stats->n, 1);
        m_finds = {again};

        lose(gauge, kBleLost);
        // The loss ends listening at once and drops the unsaved recording and live state.
        QVERIFY(!m_cm->listening());
        QVERIFY(!m_cm->recording()); // dropped unsaved
        QVERIFY(m_cm->live() == LiveState());
        QVERIFY(reconnectionEnds());

        QCOMPARE(m_cm->status(), Status::Connected);
        QVERIFY(m_cm->listening());
        // One live request to the new gauge restarts listening.
        QCOMPARE(again.gauge->requestCount(u"live"_s), 1);
        QVERIFY(!m_cm->live().stats);
        QCOMPARE(m_cm->live().params, (LiveParams{5920, 1, 0}));
        again.gauge->sendEvent(u"! m t=1200"_s);
        m_clock->advance(0);
        QCOMPARE(m_cm->live().value, 1200);
    }

    // Listening stopped before the loss stays stopped after reconnecting, with no live request
    // sent.
    void bluetoothReconnectionStaysQuietWhenNotListening()
    {
        const Rig gauge = rig(TransportKind::Ble, Firmware::V2);
        const Rig again = rig(TransportKind::Ble, Firmware::V2);
        QVERIFY(connectTo(gauge));
        run(m_cm->startListen());
        run(m_cm->stopListen());
        m_finds = {again};
        lose(gauge, kBleLost);
        QVERIFY(reconnectionEnds());
        QCOMPARE(m_cm->status(), Status::Connected);
        QVERIFY(!m_cm->listening());
        QCOMPARE(again.gauge->requestCount(u"live"_s), 0);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestConnectionManager)
#include "tst_connectionmanager.moc"
