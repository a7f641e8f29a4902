// SPDX-License-Identifier: MIT
#include "virtualclock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

Clock::Handle VirtualClock::schedule(qint64 ms, Callback callback)
{
    // Handles start at 1 and only grow, so no timer has handle 0 and a cancelled handle is never
    // handed out again.
    const Handle handle = ++m_lastHandle;
    // A negative delay counts as due now. The handle in the key orders timers that share a due
    // time by when they were scheduled: two timers for 100 ms fire in that order.
    m_timers.emplace(std::make_pair(m_now + std::max<qint64>(0, ms), handle), std::move(callback));
    return handle;
}

void VirtualClock::cancel(Handle handle)
{
    // This is a linear search because the map is keyed by due time first. A handle that is unknown
    // or has already fired is ignored.
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->first.second == handle) {
            m_timers.erase(it);
            return;
        }
    }
}

void VirtualClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    // Events queued before the move run first, so any timers they schedule take part in this
    // advance.
    runQueuedEvents();
    // The earliest timer is looked up again after every firing, so a timer scheduled by a callback
    // also fires if it falls within the target. At 0, advance(100) with a 50 ms timer that
    // schedules another 30 ms one fires both, the second at 80.
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        fireNext();
        runQueuedEvents();
    }
    // This is set after the loop because fireNext only moves time to each due time. With no timers
    // at all, time still reaches the target.
    m_now = target;
}

bool VirtualClock::fireNext()
{
    if (m_timers.empty())
        return false;
    auto first = m_timers.begin();
    m_now = std::max(m_now, first->first.first);
    // The callback is moved out and its entry erased before it runs, so it can schedule or cancel
    // timers without touching an entry that is gone.
    Callback callback = std::move(first->second);
    m_timers.erase(first);
    callback();
    return true;
}

void VirtualClock::runQueuedEvents()
{
    auto *dispatcher = QThread::currentThread()->eventDispatcher();
    QCoreApplication::sendPostedEvents();
    // The loop repeats until the dispatcher reports nothing processed, since handling one event
    // can post others.
    while (dispatcher && dispatcher->processEvents(QEventLoop::AllEvents))
        QCoreApplication::sendPostedEvents();
}

bool VirtualClock::waitForOutsideWork()
{
    // Nothing is queued and no timer is pending: only another thread can still
    // post something. Wait for it for a while, in real time.
    bool gaveUp = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&gaveUp] { gaveUp = true; });
    guard.start(5000);
    auto *dispatcher = QThread::currentThread()->eventDispatcher();
    // Returns true as soon as anything other than the guard's own timeout was processed. The guard
    // firing after 5000 ms of real time ends the wait with false.
    while (!gaveUp) {
        if (dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents) && !gaveUp)
            return true;
    }
    return false;
}
