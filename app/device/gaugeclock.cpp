// SPDX-License-Identifier: MIT
#include "gaugeclock.h"

#include "clock.h"
#include "connectionmanager.h"

namespace {

constexpr qint64 kMidnightMarginMs = 3000;
constexpr qint64 kPastMidnightMs = 300;
constexpr qint64 kTransitMs = 500;

} // namespace

QCoro::Task<QDateTime> setGaugeClockToPc(ConnectionManager &manager, Clock &clock, WallClock pcNow)
{
    const QDateTime now = pcNow();
    // The milliseconds left until the next local midnight. At 23:59:58.500 this is 1500, which is
    // within the 3000 ms margin, so the sleep lasts 1800 ms.
    const qint64 untilMidnight = now.msecsTo(now.date().addDays(1).startOfDay());
    if (untilMidnight <= kMidnightMarginMs)
        co_await clock.sleep(untilMidnight + kPastMidnightMs);
    // The PC time is read again after any wait, so the time sent falls after midnight.
    QDateTime sent = pcNow().addMSecs(kTransitMs);
    // The gauge takes whole seconds.
    sent.setTime(QTime(sent.time().hour(), sent.time().minute(), sent.time().second()));
    co_await manager.setTime(sent);
    co_return sent;
}
