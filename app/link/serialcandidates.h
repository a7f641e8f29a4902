// SPDX-License-Identifier: MIT
#pragma once

#include "devicecandidate.h"
#include "transport.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class HostCommands;

// The serial ports as connection menu entries: likely gauges first, then by
// label in natural order. Throws the host's error when the ports cannot be listed.
QCoro::Task<QList<DeviceCandidate>> listSerialCandidates(HostCommands &commands);

// A transport (not open) to the gauge's port after it came back, preferring the
// port with `serialId`, else the first gauge port without a valid serial number;
// nullptr when none qualifies.
QCoro::Task<TransportPtr> findSerialGauge(HostCommands &commands, std::optional<QString> serialId);
