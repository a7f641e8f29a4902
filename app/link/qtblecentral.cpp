// SPDX-License-Identifier: MIT
#include "qtblecentral.h"

#include "completion.h"
#include "linkerrors.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyDescriptor>
#include <QLowEnergyService>
#include <exception>

namespace {

// Implements the Bluetooth Low Energy central on Qt Bluetooth: scanning, connecting, GATT service
// and characteristic discovery, notifications and writes, all keyed by device address. Each
// asynchronous Qt operation is awaited through a SignalWait, which resolves on its success signal,
// on an error signal, on a lost link, or at a time limit of 20 s to connect and 10 s for GATT
// steps. Controllers, the scan agent and the local device are parented to m_owner. Per-address
// Link records hold the controller, the cached service objects and the subscription connections.
// An address needs a successful connect() before services, subscriptions or sends work on it,
// since linkOf throws otherwise.
constexpr qint64 connectLimitMs = 20000;
constexpr qint64 gattLimitMs = 10000;

// Adds the uuid variable only when one was passed, so keys without it get an empty variable map.
LocalizedText bleText(const char *key, const QString &uuid = QString())
{
    QVariantMap vars;
    if (!uuid.isNull())
        vars.insert(QStringLiteral("uuid"), uuid);
    return {QString::fromLatin1(key), vars};
}

// Texts built once at start-up and reused for every matching failure.
const LocalizedText noAdapter = bleText("ble.noAdapter");
const LocalizedText notConnected = bleText("ble.notConnected");
const LocalizedText linkLost = bleText("ble.linkLost");
const LocalizedText noAnswer = bleText("ble.noAnswer");

QString uuidText(const QBluetoothUuid &uuid)
{
    // Gives lower case without braces, so the listed uuids match the lower-cased keys used for
    // services and subscriptions.
    return uuid.toString(QUuid::WithoutBraces).toLower();
}

LocalizedText serviceErrorText(QLowEnergyService::ServiceError error)
{
    switch (error) {
    case QLowEnergyService::CharacteristicWriteError:
        return bleText("ble.writeRefused");
    case QLowEnergyService::DescriptorWriteError:
        return bleText("ble.notifyRefused");
    default:
        // Other service errors carry their numeric code in the text.
        return {QStringLiteral("ble.gattError"), {{QStringLiteral("code"), int(error)}}};
    }
}

// Waits for the first of the signals it was told about, or for the time limit.
// Set it up before starting the operation, so that an answer given at once is
// not missed; the waiting coroutine resumes from the event loop.
class SignalWait
{
public:
    // The timer starts at construction, so the limit covers the whole wait; when it expires, the
    // wait fails with the no-answer text.
    SignalWait(Clock &clock, qint64 limitMs)
        : m_timer(clock)
    {
        m_timer.start(limitMs, [this] { fail(TransportError(noAnswer)); });
    }

    template<typename Sender, typename Signal, typename Handler>
    void on(const Sender *sender, Signal signal, Handler handler)
    {
        // Handlers are tied to m_context, so destroying the SignalWait disconnects them before
        // their captured references to it could be used.
        QObject::connect(sender, signal, &m_context, std::move(handler));
    }

    // A lost link or a controller that went away ends the wait.
    void watchLink(const QLowEnergyController *controller)
    {
        on(controller, &QLowEnergyController::disconnected, [this] { fail(TransportError(linkLost)); });
        on(controller, &QObject::destroyed, [this] { fail(TransportError(linkLost)); });
    }

    void succeed()
    {
        // Stopping the timer first keeps a late expiry from reporting a timeout after the outcome
        // is settled.
        m_timer.stop();
        m_outcome.complete();
    }

    void fail(const TransportError &error)
    {
        m_timer.stop();
        m_outcome.fail(error);
    }

    // Resumes once decided and throws the failure's text.
    Completion<> outcome() const { return m_outcome; }

private:
    QObject m_context; // its end disconnects the handlers
    ClockTimer m_timer;
    Completion<> m_outcome;
};

void requireAdapter()
{
    // Fails at once when the system lists no local Bluetooth adapter at all.
    if (QBluetoothLocalDevice::allDevices().isEmpty())
        throw TransportError(noAdapter);
}

QLowEnergyCharacteristic characteristicOf(const QLowEnergyService *service, const QString &uuid)
{
    const QLowEnergyCharacteristic characteristic = service->characteristic(QBluetoothUuid(uuid));
    if (!characteristic.isValid())
        throw TransportError(bleText("ble.noCharacteristic", uuid));
    return characteristic;
}

// A case-insensitive key, so the same pair written in a different case maps to one subscription.
QString subscriptionKey(const QString &service, const QString &characteristic)
{
    return service.toLower() + QLatin1Char('/') + characteristic.toLower();
}

} // namespace

QtBleCentral::QtBleCentral(Clock &clock)
    : m_clock(clock)
    , m_scanTimer(clock)
{
}

QtBleCentral::~QtBleCentral()
{
    endScan();
}

QBluetoothLocalDevice *QtBleCentral::localDevice()
{
    // Created on first use and owned by m_owner.
    if (!m_localDevice)
        m_localDevice = new QBluetoothLocalDevice(&m_owner);
    return m_localDevice;
}

QCoro::Task<BleCentral::AdapterState> QtBleCentral::adapterState()
{
    const QBluetoothLocalDevice *device = localDevice();
    // An invalid local device reports Unknown rather than Off.
    if (!device->isValid())
        co_return AdapterState::Unknown;
    co_return device->hostMode() == QBluetoothLocalDevice::HostPoweredOff ? AdapterState::Off : AdapterState::On;
}

QCoro::Task<> QtBleCentral::enable()
{
    QBluetoothLocalDevice *device = localDevice();
    if (!device->isValid())
        throw TransportError(noAdapter);
    // Only requests power-on and returns without waiting for the adapter to change mode.
    device->powerOn();
    co_return;
}

QCoro::Task<> QtBleCentral::scan(qint64 durationMs, ScanCallback onDevices)
{
    requireAdapter();
    // A new scan replaces any running one, clearing its device order and its callback.
    endScan();
    m_agent = new QBluetoothDeviceDiscoveryAgent(&m_owner);
    // The clock ends the scan, not the agent.
    m_agent->setLowEnergyDiscoveryTimeout(0);
    QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, &m_owner,
                     [this](const QBluetoothDeviceInfo &info) { noteDevice(info); });
    QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, &m_owner,
                     [this](const QBluetoothDeviceInfo &info) { noteDevice(info); });
    // Set before starting: the agent may report known devices from within start().
    m_onDevices = std::move(onDevices);
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // A failed start shows up either as an error or as an agent that is not active. The error
    // string is read before endScan releases the agent and clears m_agent.
    if (m_agent->error() != QBluetoothDeviceDiscoveryAgent::NoError || !m_agent->isActive()) {
        const QString reason = m_agent->errorString();
        endScan();
        // With no reason given, the adapter is taken as missing; otherwise the platform's text is
        // shown after a Bluetooth prefix.
        if (reason.isEmpty())
            throw TransportError(noAdapter);
        throw TransportError(QStringLiteral("Bluetooth: ") + reason);
    }
    // After durationMs the timer calls endScan, which also drops the callback, so no reports
    // follow.
    m_scanTimer.start(durationMs, [this] { endScan(); });
    co_return;
}

QCoro::Task<> QtBleCentral::stopScan()
{
    endScan();
    co_return;
}

void QtBleCentral::endScan()
{
    m_scanTimer.stop();
    m_onDevices = {};
    m_scanOrder.clear();
    if (m_agent) {
        // Disconnecting first keeps a stopping agent's discovery signals from reaching noteDevice.
        QObject::disconnect(m_agent, nullptr, &m_owner, nullptr);
        m_agent->stop();
        // Possibly called from one of its own signals.
        m_agent->deleteLater();
        m_agent = nullptr;
    }
}

void QtBleCentral::noteDevice(const QBluetoothDeviceInfo &info)
{
    // Some platforms hide the radio address behind a device id.
    const QString address = info.address().isNull() ? info.deviceUuid().toString(QUuid::WithoutBraces) : info.address().toString();
    // m_scanOrder keeps this scan's first-seen order, while m_known keeps the newest info per
    // address across scans. Each report therefore lists every device of this scan with its latest
    // name and signal strength.
    if (!m_scanOrder.contains(address))
        m_scanOrder.append(address);
    m_known.insert(address, info);
    QList<Device> seen;
    for (const QString &each : std::as_const(m_scanOrder)) {
        const QBluetoothDeviceInfo &device = m_known[each];
        seen.append(Device{each, device.name(), device.rssi()});
    }
    // A copy: the callback may stop the scan.
    const ScanCallback report = m_onDevices;
    if (report)
        report(seen);
}

QBluetoothDeviceInfo QtBleCentral::knownDevice(const QString &address) const
{
    // An address never seen in a scan becomes a bare low-energy device info, so a connection can
    // still be tried.
    if (m_known.contains(address))
        return m_known.value(address);
    QBluetoothDeviceInfo info(QBluetoothAddress(address), QString(), 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    return info;
}

std::shared_ptr<QtBleCentral::Link> QtBleCentral::linkOf(const QString &address) const
{
    const std::shared_ptr<Link> link = m_links.value(address);
    // A missing entry and a null controller both count as not connected.
    if (!link || !link->controller)
        throw TransportError(notConnected);
    return link;
}

void QtBleCentral::dropLink(const QString &address)
{
    // Takes the entry out first, so a handler that checks m_links for this link finds it gone.
    const std::shared_ptr<Link> link = m_links.take(address);
    if (!link || !link->controller)
        return;
    for (const QMetaObject::Connection &subscription : std::as_const(link->subscriptions))
        QObject::disconnect(subscription);
    // A link closed on request reports no drop.
    QObject::disconnect(link->controller, nullptr, &m_owner, nullptr);
    // Deletion is deferred because this also runs from the controller's own disconnected signal.
    link->controller->disconnectFromDevice();
    link->controller->deleteLater();
}

QCoro::Task<> QtBleCentral::connect(QString address, DisconnectCallback onDisconnected)
{
    requireAdapter();
    // Any earlier link to the same address is dropped before a fresh controller is created.
    dropLink(address);
    QLowEnergyController *controller = QLowEnergyController::createCentral(knownDevice(address), &m_owner);
    auto link = std::make_shared<Link>();
    link->controller = controller;
    // Registered before the wait, so another connect or disconnect for this address can replace or
    // remove it; the current check below detects that.
    m_links.insert(address, link);

    std::exception_ptr failure;
    {
        SignalWait wait(m_clock, connectLimitMs);
        wait.on(controller, &QLowEnergyController::connected, [&wait] { wait.succeed(); });
        wait.on(controller, &QLowEnergyController::errorOccurred,
                [&wait, controller] { wait.fail(TransportError(QStringLiteral("Bluetooth: ") + controller->errorString())); });
        wait.watchLink(controller);
        controller->connectToDevice();
        try {
            co_await wait.outcome();
        } catch (const AppError &) {
            failure = std::current_exception();
        }
    }
    // True only if no other call replaced or dropped this link during the wait.
    const bool current = m_links.value(address) == link;
    if (failure) {
        // Only this call's own link is dropped; a newer link for the address stays.
        if (current)
            dropLink(address);
        std::rethrow_exception(failure);
    }
    if (!current)
        throw TransportError(notConnected);
    // A drop between the answer and this resumption found no listener yet.
    if (controller->state() == QLowEnergyController::UnconnectedState) {
        dropLink(address);
        throw TransportError(linkLost);
    }
    // From here on, a drop removes the link if it is still current and is reported through
    // onDisconnected.
    QObject::connect(controller, &QLowEnergyController::disconnected, &m_owner, [this, address, link, onDisconnected] {
        if (m_links.value(address) == link)
            dropLink(address);
        onDisconnected();
    });
}

QCoro::Task<> QtBleCentral::disconnect(QString address)
{
    dropLink(address);
    co_return;
}

QCoro::Task<QStringList> QtBleCentral::services(QString address)
{
    const std::shared_ptr<Link> link = linkOf(address);
    // Service discovery runs once per link; later calls reuse the controller's list.
    if (!link->servicesKnown) {
        SignalWait wait(m_clock, gattLimitMs);
        wait.on(link->controller.data(), &QLowEnergyController::discoveryFinished, [&wait] { wait.succeed(); });
        wait.watchLink(link->controller);
        link->controller->discoverServices();
        co_await wait.outcome();
        link->servicesKnown = true;
    }
    QStringList uuids;
    // The link is looked up again because it may have been dropped during the wait, which makes
    // linkOf throw.
    for (const QBluetoothUuid &uuid : linkOf(address)->controller->services())
        uuids.append(uuidText(uuid));
    co_return uuids;
}

QCoro::Task<int> QtBleCentral::mtu(QString address)
{
    const int mtu = linkOf(address)->controller->mtu();
    // A zero or negative MTU is treated as unknown.
    if (mtu <= 0)
        throw TransportError(bleText("ble.mtuUnknown"));
    co_return mtu;
}

QCoro::Task<QLowEnergyService *> QtBleCentral::serviceObject(QString address, QString service)
{
    co_await services(address);
    const std::shared_ptr<Link> link = linkOf(address);
    // Service objects are cached per lower-case uuid, and a cached entry that has gone null is
    // created again.
    QPointer<QLowEnergyService> object = link->services.value(service.toLower());
    if (!object) {
        object = link->controller->createServiceObject(QBluetoothUuid(service), link->controller);
        if (!object)
            throw TransportError(bleText("ble.noService", service));
        link->services.insert(service.toLower(), object);
    }
    // Details are discovered only when the service has not yet reached RemoteServiceDiscovered,
    // and the discovery is awaited before the object is returned.
    if (object->state() != QLowEnergyService::RemoteServiceDiscovered) {
        SignalWait wait(m_clock, gattLimitMs);
        wait.on(object.data(), &QLowEnergyService::stateChanged, [&wait](QLowEnergyService::ServiceState state) {
            if (state == QLowEnergyService::RemoteServiceDiscovered)
                wait.succeed();
        });
        wait.on(object.data(), &QLowEnergyService::errorOccurred,
                [&wait](QLowEnergyService::ServiceError error) { wait.fail(TransportError(serviceErrorText(error))); });
        wait.watchLink(link->controller);
        object->discoverDetails();
        co_await wait.outcome();
    }
    // The service object is a child of the controller and can be destroyed during the wait, in
    // which case the pointer reads null.
    if (!object)
        throw TransportError(linkLost);
    co_return object.data();
}

QCoro::Task<> QtBleCentral::writeNotifyConfig(QString address, QString service, QString characteristic, QByteArray value)
{
    QLowEnergyService *object = co_await serviceObject(address, service);
    const QLowEnergyDescriptor config =
        characteristicOf(object, characteristic).descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    if (!config.isValid())
        throw TransportError(bleText("ble.noNotify", characteristic));
    SignalWait wait(m_clock, gattLimitMs);
    // Only a write of this descriptor ends the wait; other descriptor writes on the same service
    // are ignored.
    wait.on(object, &QLowEnergyService::descriptorWritten, [&wait, uuid = config.uuid()](const QLowEnergyDescriptor &written) {
        if (written.uuid() == uuid)
            wait.succeed();
    });
    wait.on(object, &QLowEnergyService::errorOccurred, [&wait](QLowEnergyService::ServiceError error) { wait.fail(TransportError(serviceErrorText(error))); });
    wait.watchLink(linkOf(address)->controller);
    object->writeDescriptor(config, value);
    co_await wait.outcome();
}

QCoro::Task<> QtBleCentral::subscribe(QString address, QString service, QString characteristic, NotifyCallback onNotify)
{
    QLowEnergyService *object = co_await serviceObject(address, service);
    const QBluetoothUuid uuid = characteristicOf(object, characteristic).uuid();
    const QString key = subscriptionKey(service, characteristic);
    const std::shared_ptr<Link> link = linkOf(address);
    // Any earlier handler for the same characteristic is disconnected, so notifications are not
    // delivered twice.
    QObject::disconnect(link->subscriptions.take(key));
    // The handler is connected before notifications are enabled, so values sent right after the
    // descriptor write are not missed.
    link->subscriptions.insert(key, QObject::connect(object, &QLowEnergyService::characteristicChanged, &m_owner,
                                                     [uuid, onNotify](const QLowEnergyCharacteristic &changed, const QByteArray &value) {
                                                         if (changed.uuid() == uuid)
                                                             onNotify(value);
                                                     }));
    std::exception_ptr failure;
    try {
        co_await writeNotifyConfig(address, service, characteristic, QLowEnergyCharacteristic::CCCDEnableNotification);
    } catch (const AppError &) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failed enable removes the handler again, leaving no subscription behind.
        QObject::disconnect(link->subscriptions.take(key));
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> QtBleCentral::unsubscribe(QString address, QString service, QString characteristic)
{
    // The handler goes first, so no notification is delivered even if the disable write then
    // fails.
    QObject::disconnect(linkOf(address)->subscriptions.take(subscriptionKey(service, characteristic)));
    co_await writeNotifyConfig(address, service, characteristic, QLowEnergyCharacteristic::CCCDDisable);
}

QCoro::Task<> QtBleCentral::send(QString address, QString service, QString characteristic, QByteArray bytes, bool withResponse)
{
    QLowEnergyService *object = co_await serviceObject(address, service);
    const QLowEnergyCharacteristic target = characteristicOf(object, characteristic);
    if (!withResponse) {
        // A write without response is not awaited, and no error from it reaches the caller.
        object->writeCharacteristic(target, bytes, QLowEnergyService::WriteWithoutResponse);
        co_return;
    }
    SignalWait wait(m_clock, gattLimitMs);
    // The wait ends only on the write of this characteristic's uuid, so a write to another
    // characteristic does not end it.
    wait.on(object, &QLowEnergyService::characteristicWritten, [&wait, uuid = target.uuid()](const QLowEnergyCharacteristic &written) {
        if (written.uuid() == uuid)
            wait.succeed();
    });
    wait.on(object, &QLowEnergyService::errorOccurred, [&wait](QLowEnergyService::ServiceError error) { wait.fail(TransportError(serviceErrorText(error))); });
    wait.watchLink(linkOf(address)->controller);
    object->writeCharacteristic(target, bytes, QLowEnergyService::WriteWithResponse);
    co_await wait.outcome();
}
