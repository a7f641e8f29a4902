// SPDX-License-Identifier: MIT
#include "blescan.h"

#include "apperror.h"
#include "clock.h"
#include "completion.h"
#include "hostbletransport.h"

#include <algorithm>
#include <memory>

namespace {

// Devices whose names do not parse as a gauge's are dropped.
QList<BleGauge> gaugesAmong(const QList<BleCentral::Device> &devices)
{
    QList<BleGauge> gauges;
    for (const BleCentral::Device &device : devices) {
        if (const auto parsed = parseGaugeName(device.name))
            gauges.append(BleGauge{device.address, device.name, parsed->model, parsed->sn, device.rssi});
    }
    // Strongest signal first. The sort is stable, so equal readings keep the scan's order.
    std::stable_sort(gauges.begin(), gauges.end(), [](const BleGauge &a, const BleGauge &b) { return a.rssi > b.rssi; });
    return gauges;
}

const BleGauge *pickGauge(const QList<BleGauge> &gauges, const std::optional<QString> &serialId, const QString &address)
{
    // The serial id is tried first, so a gauge seen under another address is still found. Without
    // a serial id, only the address can match.
    const auto bySerial = std::find_if(gauges.begin(), gauges.end(), [&](const BleGauge &g) { return serialId && g.sn == *serialId; });
    if (bySerial != gauges.end())
        return &*bySerial;
    const auto byAddress = std::find_if(gauges.begin(), gauges.end(), [&](const BleGauge &g) { return g.address == address; });
    // The pointer points into `gauges` and lasts only as long as that list. Callers copy the gauge
    // at once.
    return byAddress != gauges.end() ? &*byAddress : nullptr;
}

// The outcome of one search: decided once, by a report or by the time limit.
struct Search
{
    explicit Search(Clock &clock)
        : timer(clock)
    {
    }

    void decide(std::optional<BleGauge> gauge)
    {
        // The timer is stopped first, so it does not fire after a report has decided.
        timer.stop();
        found.complete(std::move(gauge));
    }

    ClockTimer timer;
    Completion<std::optional<BleGauge>> found;
};

QCoro::Task<TransportPtr> openableTransport(BleCentral &central, BleGauge gauge)
{
    // Wraps the construction in a task to match the candidate's asynchronous open.
    co_return std::make_shared<HostBleTransport>(central, std::move(gauge));
}

} // namespace

QCoro::Task<> scanGauges(BleCentral &central, std::function<void(const QList<BleGauge> &)> onGauges, qint64 windowMs)
{
    // Named: g++ 12 destroys a lambda temporary inside co_await twice.
    auto onDevices = [onGauges = std::move(onGauges)](const QList<BleCentral::Device> &devices) { onGauges(gaugesAmong(devices)); };
    // scan resolves once scanning runs, not when it ends; reports keep arriving through onDevices
    // afterwards.
    co_await central.scan(windowMs, std::move(onDevices));
}

QCoro::Task<TransportPtr> findBleGauge(BleCentral &central, Clock &clock, std::optional<QString> serialId, QString address,
                                       qint64 windowMs)
{
    // The search is shared, and the callbacks hold only weak pointers, so a timer tick or scan
    // report that comes after this coroutine has finished does nothing.
    auto search = std::make_shared<Search>(clock);
    std::weak_ptr<Search> weak = search;
    search->timer.start(windowMs, [weak] {
        if (const auto pending = weak.lock())
            pending->decide(std::nullopt);
    });
    // Each report is searched afresh, and a matching gauge decides.
    auto onGauges = [weak, serialId, address](const QList<BleGauge> &gauges) {
        const auto pending = weak.lock();
        if (!pending)
            return;
        if (const BleGauge *gauge = pickGauge(gauges, serialId, address))
            pending->decide(*gauge);
    };
    try {
        co_await scanGauges(central, std::move(onGauges), windowMs);
    } catch (const AppError &) {
        // A scan that fails to start decides on no gauge at once instead of waiting for the time
        // limit.
        search->decide(std::nullopt);
    }
    // Waits for the first decision: a matching report, or the timer after windowMs.
    const std::optional<BleGauge> found = co_await search->found;
    try {
        // The scan is stopped either way. A failure to stop is swallowed, so the result is still
        // returned.
        co_await central.stopScan();
    } catch (const AppError &) {
    }
    // An empty pointer means no gauge was found.
    if (!found)
        co_return TransportPtr();
    co_return std::make_shared<HostBleTransport>(central, *found);
}

DeviceCandidate bleCandidate(BleCentral &central, Clock &clock, const BleGauge &gauge)
{
    DeviceCandidate candidate;
    // The id is the radio address prefixed with "ble:".
    candidate.id = QStringLiteral("ble:") + gauge.address;
    candidate.label = bleLabel(gauge.name);
    candidate.likely = true;
    candidate.rssi = gauge.rssi;
    // Both closures copy the gauge but hold central and clock by reference, so those must outlive
    // the candidate.
    candidate.open = [&central, gauge] { return openableTransport(central, gauge); };
    candidate.reconnect = [&central, &clock, gauge](std::optional<QString> serialId) {
        // Reconnecting searches by the serial id given, or else this gauge's own, with this
        // gauge's address as the fallback match.
        return findBleGauge(central, clock, serialId.value_or(gauge.sn), gauge.address);
    };
    return candidate;
}
