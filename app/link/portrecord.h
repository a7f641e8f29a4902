// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// One port as the host's serial_list reports it; absent values are nullopt.
struct PortRecord
{
    QString path;
    std::optional<int> vid; // USB vendor id
    std::optional<int> pid; // USB product id
    std::optional<QString> product;
    std::optional<QString> manufacturer;
    std::optional<QString> serialNumber;

    // From one serial_list entry (a map; null values are absent).
    static PortRecord fromVariant(const QVariant &entry);
};
