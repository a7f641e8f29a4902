// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// What the system reports about one serial port; empty strings are absent values.
struct PortDescription
{
    QString portName;       // "ttyACM0", "rfcomm0"
    QString systemLocation; // "/dev/ttyACM0", the path serial_open takes
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
    QString product;
    QString manufacturer;
    QString serialNumber;
};

// The serial_list record of a port (path, vid, pid, product, manufacturer,
// serialNumber; absent values null), or nothing for a port that is not listed:
// - a port with a USB vendor id is a USB port with all its identifiers;
// - a port named "rfcomm..." is a Bluetooth serial port: product "Bluetooth",
//   the other keys except path null;
// - anything else (built-in ttyS, PCI cards, unknown) is left out.
std::optional<QVariantMap> portRecord(const PortDescription &port);

// The ports the system knows, in its order.
QList<PortDescription> availablePortDescriptions();
