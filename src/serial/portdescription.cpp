// SPDX-License-Identifier: MIT
#include "portdescription.h"

#include <QSerialPortInfo>

namespace {

// Turns an empty string into a null QVariant, so absent texts reach the record as null.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Widens the id to int so the record carries a plain number; an empty optional becomes null.
QVariant numberOrNull(const std::optional<quint16> &number)
{
    return number ? QVariant(int(*number)) : QVariant();
}

} // namespace

std::optional<QVariantMap> portRecord(const PortDescription &port)
{
    // The vendor id alone decides USB. A missing product id still gives a record, with pid null.
    if (port.vendorId) {
        return QVariantMap{
            {QStringLiteral("path"), port.systemLocation},
            {QStringLiteral("vid"), numberOrNull(port.vendorId)},
            {QStringLiteral("pid"), numberOrNull(port.productId)},
            {QStringLiteral("product"), textOrNull(port.product)},
            {QStringLiteral("manufacturer"), textOrNull(port.manufacturer)},
            {QStringLiteral("serialNumber"), textOrNull(port.serialNumber)},
        };
    }
    // Bluetooth serial ports have no USB identifiers, so only the name tells them apart: "rfcomm0"
    // matches, while "ttyS0" falls through to nullopt.
    if (port.portName.startsWith(QLatin1String("rfcomm"))) {
        return QVariantMap{
            {QStringLiteral("path"), port.systemLocation},
            {QStringLiteral("vid"), QVariant()},
            {QStringLiteral("pid"), QVariant()},
            {QStringLiteral("product"), QStringLiteral("Bluetooth")},
            {QStringLiteral("manufacturer"), QVariant()},
            {QStringLiteral("serialNumber"), QVariant()},
        };
    }
    return std::nullopt;
}

QList<PortDescription> availablePortDescriptions()
{
    QList<PortDescription> ports;
    // Every port is described, listed or not; portRecord decides which ones appear.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortDescription port;
        port.portName = info.portName();
        port.systemLocation = info.systemLocation();
        // The ids are set only when the system reports them, so the optional stays empty rather
        // than holding 0.
        if (info.hasVendorIdentifier())
            port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.productId = info.productIdentifier();
        port.product = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        ports.append(port);
    }
    return ports;
}
