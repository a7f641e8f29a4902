// SPDX-License-Identifier: MIT
#include "serialcandidates.h"

#include "gaugerecognition.h"
#include "hostcommands.h"
#include "hostserialtransport.h"
#include "portrecord.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {

QCoro::Task<QList<PortRecord>> listPorts(HostCommands &commands)
{
    const QString command = QStringLiteral("serial_list");
    const QVariantMap noArgs;
    // Errors from invoke propagate to the caller. Each entry of the answer's list becomes one
    // record, kept in the host's order.
    const QVariant answer = co_await commands.invoke(command, noArgs);
    QList<PortRecord> records;
    for (const QVariant &entry : answer.toList())
        records.append(PortRecord::fromVariant(entry));
    co_return records;
}

// Parameters by value: the frame must not refer into the candidate's closure.
QCoro::Task<TransportPtr> openPort(HostCommands &commands, PortRecord record)
{
    co_return std::make_shared<HostSerialTransport>(commands, std::move(record));
}

DeviceCandidate serialCandidate(HostCommands &commands, const PortRecord &record)
{
    DeviceCandidate candidate;
    // The path doubles as the id, so it stays unique even when several USB entries share the label
    // "USB".
    candidate.id = record.path;
    // A phone host names its USB devices by bus path.
    candidate.label = record.path.startsWith(QLatin1String("/dev/bus/usb/")) ? QStringLiteral("USB") : record.path;
    candidate.detail = describePort(record);
    candidate.likely = isLikelyGauge(record);
    // The record is copied into the lambda but commands is held by reference, so the HostCommands
    // must outlive every candidate's open.
    candidate.open = [&commands, record] { return openPort(commands, record); };
    return candidate;
}

void sortCandidates(QList<DeviceCandidate> &candidates)
{
    // Numeric mode compares digit runs as numbers, so ttyUSB2 sorts before ttyUSB10.
    QCollator collator{QLocale(QStringLiteral("uk_UA"))};
    collator.setNumericMode(true);
    // A stable sort keeps the host's order among entries with equal labels. When the flags differ,
    // the likely one goes first.
    std::stable_sort(candidates.begin(), candidates.end(), [&collator](const DeviceCandidate &a, const DeviceCandidate &b) {
        if (a.likely != b.likely)
            return a.likely;
        return collator.compare(a.label, b.label) < 0;
    });
}

// With no serial asked for, the first gauge wins. With one asked for, an exact serial match wins;
// failing that, the first port without a valid serial number; failing that, none.
const PortRecord *chooseGaugePort(const QList<PortRecord> &gauges, const std::optional<QString> &serialId)
{
    if (gauges.isEmpty())
        return nullptr;
    if (!serialId)
        return &gauges.first();
    const auto sameSerial = std::find_if(gauges.cbegin(), gauges.cend(), [&serialId](const PortRecord &r) {
        // An invalid serial yields an empty optional, which never equals an engaged serialId.
        return validSerialNumber(r.serialNumber) == serialId;
    });
    if (sameSerial != gauges.cend())
        return &*sameSerial;
    const auto noSerial = std::find_if(gauges.cbegin(), gauges.cend(), [](const PortRecord &r) {
        return !validSerialNumber(r.serialNumber);
    });
    return noSerial != gauges.cend() ? &*noSerial : nullptr;
}

} // namespace

QCoro::Task<QList<DeviceCandidate>> listSerialCandidates(HostCommands &commands)
{
    const QList<PortRecord> records = co_await listPorts(commands);
    QList<DeviceCandidate> candidates;
    for (const PortRecord &record : records)
        candidates.append(serialCandidate(commands, record));
    sortCandidates(candidates);
    co_return candidates;
}

QCoro::Task<TransportPtr> findSerialGauge(HostCommands &commands, std::optional<QString> serialId)
{
    QList<PortRecord> gauges = co_await listPorts(commands);
    // Non-gauge ports are dropped before choosing, so a matching serial on a port that does not
    // look like a gauge is never picked.
    gauges.removeIf([](const PortRecord &r) { return !isLikelyGauge(r); });
    const PortRecord *chosen = chooseGaugePort(gauges, serialId);
    if (!chosen)
        co_return TransportPtr();
    // The record is copied out of gauges while the pointer into it is still valid.
    co_return std::make_shared<HostSerialTransport>(commands, *chosen);
}
