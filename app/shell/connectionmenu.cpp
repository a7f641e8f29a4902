// SPDX-License-Identifier: MIT
#include "connectionmenu.h"

#include "apperror.h"
#include "blecentral.h"
#include "blescan.h"
#include "connectionmanager.h"
#include "detachedtask.h"
#include "serialcandidates.h"
#include "uistate.h"

#include <QPointer>
#include <QVariantMap>

namespace {

// An unknown rssi gives an empty name so the entry shows no level. Weak breaks out to the shared
// return, which also covers any value outside the enum.
QString signalName(const std::optional<int> &rssi)
{
    if (!rssi)
        return QString();
    switch (signalStrength(*rssi)) {
    case SignalStrength::Strong:
        return QStringLiteral("strong");
    case SignalStrength::Medium:
        return QStringLiteral("medium");
    case SignalStrength::Weak:
        break;
    }
    return QStringLiteral("weak");
}

// Each candidate becomes a map for QML; a missing detail becomes an empty string and a missing
// rssi becomes null.
QVariantList entries(const QList<DeviceCandidate> &candidates)
{
    QVariantList list;
    for (const DeviceCandidate &candidate : candidates) {
        list.append(QVariantMap{
            {QStringLiteral("id"), candidate.id},
            {QStringLiteral("label"), candidate.label},
            {QStringLiteral("detail"), candidate.detail.value_or(QString())},
            {QStringLiteral("likely"), candidate.likely},
            {QStringLiteral("rssi"), candidate.rssi ? QVariant(*candidate.rssi) : QVariant::fromValue(nullptr)},
            {QStringLiteral("signal"), signalName(candidate.rssi)},
        });
    }
    return list;
}

// Wraps the manager's retry in a coroutine that startDetached can run.
QCoro::Task<> retry(ConnectionManager &manager)
{
    co_await manager.retryConnection();
}

} // namespace

ConnectionMenu::ConnectionMenu(ConnectionManager &manager, HostCommands &commands, Clock &clock, UiState &ui,
                               QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_commands(commands)
    , m_clock(clock)
    , m_ui(ui)
    , m_scanWindow(clock)
{
    // A connect request from the UI only opens the menu; when it is already open, it stays open
    // instead of toggling shut.
    QObject::connect(&m_ui, &UiState::connectRequestChanged, this, [this] {
        if (!m_open)
            toggle();
    });
}

ConnectionMenu::~ConnectionMenu() = default;

void ConnectionMenu::setBluetooth(BleCentral *central)
{
    // Emits only when the central really changes.
    if (central == m_ble)
        return;
    m_ble = central;
    emit bluetoothAvailableChanged();
}

void ConnectionMenu::setDemoCandidate(std::optional<DeviceCandidate> candidate)
{
    m_demo = std::move(candidate);
}

void ConnectionMenu::toggle()
{
    // Only opening refreshes the ports and scans; closing stops here.
    setOpen(!m_open);
    if (!m_open)
        return;
    refreshPorts();
    scan();
}

void ConnectionMenu::close()
{
    setOpen(false);
}

void ConnectionMenu::refreshPorts()
{
    // Runs detached: the caller does not wait, and the coroutine reports through the properties.
    startDetached(loadPorts());
}

void ConnectionMenu::scan()
{
    startDetached(startScan());
}

void ConnectionMenu::connectTo(const QString &id)
{
    startDetached(connectCandidate(id));
}

void ConnectionMenu::disconnectDevice()
{
    startDetached(m_manager.disconnect());
}

void ConnectionMenu::retryConnection()
{
    startDetached(retry(m_manager));
}

QCoro::Task<> ConnectionMenu::loadPorts()
{
    // The QPointer notices whether the menu was destroyed during an await, before any member is
    // touched.
    QPointer<ConnectionMenu> self(this);
    // Each refresh takes a run number. For example, refreshes 1 and 2 start and 1 finishes last: 1
    // != 2, so its list is dropped and loading stays true until run 2 finishes.
    const int run = ++m_portsRun;
    setSerialLoading(true);
    QList<DeviceCandidate> ports;
    try {
        ports = co_await listSerialCandidates(m_commands);
    } catch (...) {
        // A port list that cannot be read shows as no ports.
    }
    // A later refresh has the newer list.
    if (!self || run != m_portsRun)
        co_return;
    // The demo entry is put first, ahead of the real ports.
    if (m_demo)
        ports.prepend(*m_demo);
    setSerialCandidates(std::move(ports));
    setSerialLoading(false);
}

QCoro::Task<> ConnectionMenu::startScan()
{
    // Without Bluetooth the menu says so itself: no attempt, so no failure to report.
    if (m_scanning || m_scanGuard || !m_ble)
        co_return;
    QPointer<ConnectionMenu> self(this);
    BleCentral &central = *m_ble;
    setScanGuard(true);

    BleCentral::AdapterState state = BleCentral::AdapterState::Unknown;
    try {
        // A failed query leaves Unknown, which counts as not Off.
        state = co_await central.adapterState();
    } catch (...) {
        // Undetermined: the scan is attempted.
    }
    if (!self)
        co_return;
    // Only an adapter known to be off stops the scan here; the guard is cleared so a later scan
    // can try again.
    setAdapterOff(state == BleCentral::AdapterState::Off);
    if (m_adapterOff) {
        setScanGuard(false);
        co_return;
    }

    setScanning(true);
    // Clears the last scan's results; setBluetoothCandidates emits nothing when both lists are
    // empty.
    setBluetoothCandidates({});
    m_scanWindow.start(kScanWindowMs, [this] { setScanning(false); });

    // Results that arrive after the menu was destroyed or closed are dropped. Each report replaces
    // the whole list, turning every gauge into a candidate with the shared clock.
    auto onGauges = [self, &central](const QList<BleGauge> &gauges) {
        if (!self || !self->m_open)
            return;
        QList<DeviceCandidate> candidates;
        for (const BleGauge &gauge : gauges)
            candidates.append(bleCandidate(central, self->m_clock, gauge));
        self->setBluetoothCandidates(std::move(candidates));
    };
    // The failure is kept and handled after the self check, because the menu may have been
    // destroyed while the scan ran.
    std::exception_ptr failure;
    try {
        co_await scanGauges(central, std::move(onGauges), kScanWindowMs);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // On failure the window timer is stopped and scanning ends at once; on success, scanning is
    // ended by the timer after kScanWindowMs. The guard is cleared in both cases.
    if (failure) {
        m_scanWindow.stop();
        setScanning(false);
        reportFailure(failure);
    }
    setScanGuard(false);
}

QCoro::Task<> ConnectionMenu::connectCandidate(QString id)
{
    // The menu closes first, even when the id then matches no entry.
    close();
    std::optional<DeviceCandidate> candidate;
    // Serial entries are searched before Bluetooth ones, and the first match wins, so an id in
    // both lists connects the serial entry.
    for (const QList<DeviceCandidate> *list : {&m_serial, &m_bluetooth}) {
        for (const DeviceCandidate &entry : *list) {
            if (entry.id == id && !candidate)
                candidate = entry;
        }
    }
    if (!candidate)
        co_return;

    QPointer<ConnectionMenu> self(this);
    TransportPtr transport;
    try {
        // A failure to open is reported as a connect failure on the manager; failures during
        // connect are left to the manager.
        transport = co_await candidate->open();
    } catch (...) {
        if (self)
            reportFailure(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    co_await m_manager.connect(std::move(transport), candidate->reconnect);
}

void ConnectionMenu::setOpen(bool open)
{
    // Each setter emits only on a real change; setSerialCandidates always emits.
    if (m_open == open)
        return;
    m_open = open;
    emit openChanged();
}

void ConnectionMenu::setSerialCandidates(QList<DeviceCandidate> candidates)
{
    m_serial = std::move(candidates);
    emit serialCandidatesChanged();
}

void ConnectionMenu::setBluetoothCandidates(QList<DeviceCandidate> candidates)
{
    // An empty list replacing an empty list is not announced, so the clearing at each scan start
    // does not signal twice.
    if (candidates.isEmpty() && m_bluetooth.isEmpty())
        return;
    m_bluetooth = std::move(candidates);
    emit bluetoothCandidatesChanged();
}

void ConnectionMenu::setSerialLoading(bool loading)
{
    if (m_serialLoading == loading)
        return;
    m_serialLoading = loading;
    emit serialLoadingChanged();
}

void ConnectionMenu::setScanning(bool scanning)
{
    if (m_scanning == scanning)
        return;
    m_scanning = scanning;
    emit scanningChanged();
}

void ConnectionMenu::setAdapterOff(bool off)
{
    if (m_adapterOff == off)
        return;
    m_adapterOff = off;
    emit adapterOffChanged();
}

void ConnectionMenu::setScanGuard(bool guard)
{
    if (m_scanGuard == guard)
        return;
    m_scanGuard = guard;
    emit scanGuardChanged();
}

void ConnectionMenu::reportFailure(const std::exception_ptr &failure)
{
    // Every failure from the menu reaches the manager as a connect failure wrapping its AppError.
    m_manager.setError(LinkError::connectFailed(appErrorOf(failure)));
}

QVariantList ConnectionMenu::serialCandidatesValue() const
{
    // The maps are built anew on each read.
    return entries(m_serial);
}

QVariantList ConnectionMenu::bluetoothCandidatesValue() const
{
    return entries(m_bluetooth);
}
