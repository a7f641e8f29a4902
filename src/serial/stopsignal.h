// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>

// Tells a port's reader to finish. The flag is the signal; the descriptor only
// wakes a reader that is waiting in poll() so it looks at the flag at once.
class StopSignal
{
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal &) = delete;
    StopSignal &operator=(const StopSignal &) = delete;

    void raise();
    bool isRaised() const { return m_raised.load(std::memory_order_acquire); }

    // Becomes readable once raised; -1 when no descriptor could be made, in which
    // case the reader still sees the flag after its poll time-out.
    int wakeFd() const { return m_wakeFd; }

private:
    std::atomic<bool> m_raised{false};
    int m_wakeFd = -1;
};
