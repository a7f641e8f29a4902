// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <functional>

class Clock;
class ConnectionManager;

// The PC's local date and time now.
using WallClock = std::function<QDateTime()>;

// Sets the gauge's clock to the PC's and answers the local time sent: the PC time
// plus the 500 ms the command takes to arrive. With 3 s or less left before
// midnight it first waits until 300 ms past it, so that a gauge that takes the
// date and the time in two commands gets both from the same day. Throws the
// connection's failure.
QCoro::Task<QDateTime> setGaugeClockToPc(ConnectionManager &manager, Clock &clock, WallClock pcNow);
