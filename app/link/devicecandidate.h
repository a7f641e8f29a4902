// SPDX-License-Identifier: MIT
#pragma once

#include "transport.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// One entry of the connection menu; opening it yields a transport that is not open yet.
struct DeviceCandidate
{
    // Another transport to the same gauge found again, or nullptr.
    using Reconnect = std::function<QCoro::Task<TransportPtr>(std::optional<QString> serialId)>;

    QString id;    // the port path, or "ble:" and the radio address
    QString label; // main text
    std::optional<QString> detail;
    bool likely = false;     // looks like a gauge: listed first and highlighted
    std::optional<int> rssi; // dBm, Bluetooth entries only
    std::function<QCoro::Task<TransportPtr>()> open;
    Reconnect reconnect; // empty for serial entries: the connection manager searches the ports
};
