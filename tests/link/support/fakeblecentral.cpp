// SPDX-License-Identifier: MIT
#include "fakeblecentral.h"

#include "bleprofile.h"
#include "linkerrors.h"

namespace {

// The single error text thrown by every operation that needs a link when the address was never
// connected or has been dropped.
const QString notConnected = QStringLiteral("fake: not connected");

// Turns a scripted error text into a TransportError; an empty optional lets the operation go on.
void failIf(const std::optional<QString> &error)
{
    if (error)
        throw TransportError(*error);
}

} // namespace

FakeBleCentral::FakeBleCentral(Clock &clock)
    : serviceList{bleUuid(0x1800), bleUuid(0xFFE0)}
    , m_clock(clock)
{
}

FakeBleCentral::~FakeBleCentral()
{
    // Cancels scan timers still waiting on the clock, so none of them can fire into a destroyed
    // fake.
    endScan();
}

QCoro::Task<BleCentral::AdapterState> FakeBleCentral::adapterState()
{
    co_return state;
}

QCoro::Task<> FakeBleCentral::enable()
{
    state = AdapterState::On;
    co_return;
}

QCoro::Task<> FakeBleCentral::scan(qint64 durationMs, ScanCallback onDevices)
{
    failIf(scanError);
    // A new scan first cancels the timers of the previous one, so two scans never report at the
    // same time.
    endScan();
    ++m_scanCount;
    for (const auto &[afterMs, devices] : std::as_const(m_scanSteps)) {
        // Steps at or after the scan's end are skipped: with durationMs 5000, a step at 4000
        // reports and a step at 5000 does not.
        if (afterMs < durationMs)
            m_scanTimers.append(m_clock.schedule(afterMs, [onDevices, devices = devices] { onDevices(devices); }));
    }
    // This timer ends the scan by itself; endScan clears m_scanTimers, so isScanning() turns false
    // without stopScan.
    m_scanTimers.append(m_clock.schedule(durationMs, [this] { endScan(); }));
    co_return;
}

QCoro::Task<> FakeBleCentral::stopScan()
{
    ++m_stopScanCount;
    endScan();
    co_return;
}

void FakeBleCentral::endScan()
{
    for (const Clock::Handle handle : std::as_const(m_scanTimers))
        m_clock.cancel(handle);
    m_scanTimers.clear();
}

QCoro::Task<> FakeBleCentral::connect(QString address, DisconnectCallback onDisconnected)
{
    failIf(connectError);
    // Connecting only stores the disconnect callback; a second connect to the same address
    // replaces it.
    m_links.insert(address, std::move(onDisconnected));
    co_return;
}

QCoro::Task<> FakeBleCentral::disconnect(QString address)
{
    ++m_disconnectCount;
    // Like a real client, it reports the drop of a link it was asked to close.
    dropLink(address);
    co_return;
}

QCoro::Task<QStringList> FakeBleCentral::services(QString address)
{
    requireLink(address);
    failIf(servicesError);
    co_return serviceList;
}

QCoro::Task<int> FakeBleCentral::mtu(QString address)
{
    requireLink(address);
    failIf(mtuError);
    co_return mtuValue;
}

QCoro::Task<> FakeBleCentral::subscribe(QString address, QString, QString characteristic, NotifyCallback onNotify)
{
    requireLink(address);
    failIf(subscribeError);
    m_subscriptions.insert(characteristic, std::move(onNotify));
    co_return;
}

QCoro::Task<> FakeBleCentral::unsubscribe(QString address, QString, QString characteristic)
{
    requireLink(address);
    m_subscriptions.remove(characteristic);
    co_return;
}

QCoro::Task<> FakeBleCentral::send(QString address, QString service, QString characteristic, QByteArray bytes, bool withResponse)
{
    // The sleep comes before the link check, so a link dropped during the delay fails the send.
    // Failed sends are not recorded.
    if (sendDelayMs > 0)
        co_await m_clock.sleep(sendDelayMs);
    requireLink(address);
    if (sendFailure)
        failIf(sendFailure(bytes));
    sends.append(Sent{address, service, characteristic, bytes, withResponse});
}

void FakeBleCentral::addScanStep(qint64 afterMs, QList<Device> devices)
{
    m_scanSteps.append({afterMs, std::move(devices)});
}

void FakeBleCentral::notify(const QByteArray &bytes)
{
    // Iterates over a copy, so a callback that unsubscribes or drops the link does not disturb the
    // loop.
    for (const NotifyCallback &callback : QList<NotifyCallback>(m_subscriptions.values()))
        callback(bytes);
}

void FakeBleCentral::dropLink(const QString &address)
{
    // take removes the link before the callback runs, so the callback already sees it
    // disconnected. Subscriptions are keyed only by characteristic, so all of them are cleared
    // even for an unknown address.
    const DisconnectCallback callback = m_links.take(address);
    m_subscriptions.clear();
    if (callback)
        callback();
}

QList<int> FakeBleCentral::sentSizes() const
{
    QList<int> sizes;
    for (const Sent &sent : sends)
        sizes.append(int(sent.bytes.size()));
    return sizes;
}

QByteArray FakeBleCentral::sentBytes() const
{
    QByteArray all;
    for (const Sent &sent : sends)
        all += sent.bytes;
    return all;
}

void FakeBleCentral::requireLink(const QString &address) const
{
    if (!m_links.contains(address))
        throw TransportError(notConnected);
}
