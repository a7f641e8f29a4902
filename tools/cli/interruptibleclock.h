// SPDX-License-Identifier: MIT
#pragma once

#include "clock.h"

#include <map>

// How a running command takes Ctrl-C.
enum class Interruption {
    Ends,     // as its usual end (live): nothing is cut short
    Stops,    // cut short, it stops on its own (a firmware transfer gives the gauge back first)
    CutShort, // cut short: every pending wait ends at once
};

// The command line's clock: the system's until the user interrupts a command.
// From then on every pending and every new wait ends at once, so whatever
// awaited the gauge finishes through its own time limit and no coroutine is left
// suspended.
class InterruptibleClock : public Clock
{
public:
    qint64 now() const override { return m_system.now(); }
    Handle schedule(qint64 ms, Callback callback) override;
    void cancel(Handle handle) override;

    void expire();

private:
    struct Pending
    {
        Handle system;
        Callback callback;
    };

    Handle scheduleOnSystem(Handle handle, qint64 ms);

    Clock &m_system = Clock::system();
    std::map<Handle, Pending> m_pending;
    Handle m_lastHandle = 0;
    bool m_expired = false;
};
