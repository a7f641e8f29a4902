// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QtGlobal>
#include <functional>

// The one source of time for every time limit, pause and timer of the program.
// The program runs on the system clock; tests run the long waits in virtual time.
class Clock
{
public:
    using Callback = std::function<void()>;
    using Handle = quint64;

    virtual ~Clock() = default;

    // Milliseconds on a monotonic scale.
    virtual qint64 now() const = 0;
    // Runs `callback` once, on the GUI thread, after `ms`; cancel() with the answered
    // handle prevents it. Handles are never 0.
    virtual Handle schedule(qint64 ms, Callback callback) = 0;
    virtual void cancel(Handle handle) = 0;

    // An awaitable pause.
    QCoro::Task<> sleep(qint64 ms);

    // The process's real clock.
    static Clock &system();
};

// A restartable timer on a Clock; stops when destroyed.
class ClockTimer
{
public:
    explicit ClockTimer(Clock &clock);
    ~ClockTimer();
    ClockTimer(const ClockTimer &) = delete;
    ClockTimer &operator=(const ClockTimer &) = delete;

    // Fires once after `ms`; restarting replaces the pending shot.
    void start(qint64 ms, Clock::Callback onTimeout);
    // Fires every `intervalMs` until stopped.
    void startRepeating(qint64 intervalMs, Clock::Callback onTick);
    void stop();
    bool isActive() const { return m_handle != 0; }

private:
    void arm(qint64 ms);

    Clock &m_clock;
    Clock::Handle m_handle = 0;
    qint64 m_interval = 0; // 0 for a single shot
    Clock::Callback m_callback;
};
