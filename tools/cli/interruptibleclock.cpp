// SPDX-License-Identifier: MIT
#include "interruptibleclock.h"

// Handles are this clock's own, counted up from 1; the system clock's handle is kept beside the
// callback in Pending so cancel and expire can reach it.
Clock::Handle InterruptibleClock::schedule(qint64 ms, Callback callback)
{
    const Handle handle = ++m_lastHandle;
    // Once expire has run, every new wait is scheduled with 0 ms, so it fires on the next turn.
    m_pending.emplace(handle, Pending{scheduleOnSystem(handle, m_expired ? 0 : ms), std::move(callback)});
    return handle;
}

void InterruptibleClock::cancel(Handle handle)
{
    const auto pending = m_pending.find(handle);
    if (pending == m_pending.end())
        return;
    m_system.cancel(pending->second.system);
    m_pending.erase(pending);
}

void InterruptibleClock::expire()
{
    m_expired = true;
    for (auto &[handle, pending] : m_pending) {
        m_system.cancel(pending.system);
        pending.system = scheduleOnSystem(handle, 0);
    }
}

Clock::Handle InterruptibleClock::scheduleOnSystem(Handle handle, qint64 ms)
{
    return m_system.schedule(ms, [this, handle] {
        const auto pending = m_pending.find(handle);
        if (pending == m_pending.end())
            return;
        // The callback is moved out and its entry erased before the call, so a callback that
        // schedules or cancels never finds itself still pending.
        const Callback callback = std::move(pending->second.callback);
        m_pending.erase(pending);
        callback();
    });
}
