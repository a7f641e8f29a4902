// SPDX-License-Identifier: MIT
#pragma once

#include "blecentral.h"
#include "blegauge.h"
#include "devicecandidate.h"
#include "transport.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <optional>

class Clock;

// Scans for `windowMs`; every report of the client reaches `onGauges` as the
// gauges seen so far, strongest signal first. Resolves once the scan runs;
// fails when it cannot start.
QCoro::Task<> scanGauges(BleCentral &central, std::function<void(const QList<BleGauge> &)> onGauges, qint64 windowMs = 5000);

// Scans for the gauge with `serialId`, else for the one at `address`, and
// answers an unopened transport to it; nullptr when neither shows up within
// `windowMs` or the scan cannot start. The scan is stopped either way.
QCoro::Task<TransportPtr> findBleGauge(BleCentral &central, Clock &clock, std::optional<QString> serialId, QString address,
                                       qint64 windowMs = 6000);

// The connection menu's entry for a scanned gauge.
DeviceCandidate bleCandidate(BleCentral &central, Clock &clock, const BleGauge &gauge);
