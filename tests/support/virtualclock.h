// SPDX-License-Identifier: MIT
#pragma once

#include "clock.h"
#include "taskoutcome.h"

#include <QCoroTask>
#include <map>

// Time that moves only when a test moves it: the protocol's long waits take no
// real time. Timers fire in order of their due time, and events queued on the
// thread run between them.
class VirtualClock : public Clock
{
public:
    qint64 now() const override { return m_now; }
    Handle schedule(qint64 ms, Callback callback) override;
    void cancel(Handle handle) override;

    // Moves time forward by `ms`, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // Jumps to the next timer and fires it; false when none is pending.
    bool fireNext();
    bool hasTimers() const { return !m_timers.empty(); }

    // Runs `task` to its end: queued events first, and when nothing else is left
    // to do, time jumps to the next timer. Answers the value or rethrows.
    template<typename T>
    T run(QCoro::Task<T> task);

private:
    void runQueuedEvents();
    // Waits (for real, briefly) for work from other threads; false when none came.
    bool waitForOutsideWork();

    qint64 m_now = 0;
    Handle m_lastHandle = 0;
    // Ordered by due time, then by the order of scheduling.
    std::map<std::pair<qint64, Handle>, Callback> m_timers;
};

template<typename T>
T VirtualClock::run(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    auto watching = outcome.watch(std::move(task));
    while (!outcome.done) {
        runQueuedEvents();
        if (outcome.done)
            break;
        if (!fireNext() && !waitForOutsideWork())
            qFatal("VirtualClock::run: the task waits for something that never comes");
    }
    return outcome.take();
}
