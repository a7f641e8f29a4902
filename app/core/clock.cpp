// SPDX-License-Identifier: MIT
#include "clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <coroutine>
#include <limits>

namespace {

// Real-time Clock: now() counts milliseconds from construction, and each scheduled callback gets
// its own single-shot QTimer owned by m_owner and found by its handle in m_timers.
class SystemClock : public Clock
{
public:
    SystemClock() { m_started.start(); }

    qint64 now() const override { return m_started.elapsed(); }

    Handle schedule(qint64 ms, Callback callback) override
    {
        // The counter is incremented before use, so the first handle is 1 and 0 stays free to mean
        // "no timer", as ClockTimer relies on.
        const Handle handle = ++m_lastHandle;
        auto *timer = new QTimer(&m_owner);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // The entry is removed before the callback runs, so a cancel of this handle from inside
        // the callback finds nothing, and deleteLater lets the QTimer outlive its own timeout
        // signal.
        QObject::connect(timer, &QTimer::timeout, &m_owner, [this, handle, callback = std::move(callback)] {
            cancel(handle);
            callback();
        });
        m_timers.insert(handle, timer);
        // QTimer takes an int, so the delay is clamped to 0..INT_MAX ms; a negative ms fires on
        // the next event-loop pass.
        timer->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
        return handle;
    }

    void cancel(Handle handle) override
    {
        if (QTimer *timer = m_timers.take(handle)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    QElapsedTimer m_started;
    QObject m_owner;
    QHash<Handle, QTimer *> m_timers;
    Handle m_lastHandle = 0;
};

struct SleepAwaiter
{
    Clock &clock;
    qint64 ms;

    bool await_ready() const noexcept { return false; }
    // The coroutine is resumed directly inside the clock's callback, on the thread that runs it.
    void await_suspend(std::coroutine_handle<> waiting) { clock.schedule(ms, [waiting] { waiting.resume(); }); }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> Clock::sleep(qint64 ms)
{
    co_await SleepAwaiter{*this, ms};
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

ClockTimer::ClockTimer(Clock &clock)
    : m_clock(clock)
{
}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::start(qint64 ms, Clock::Callback onTimeout)
{
    stop();
    // A zero interval tells arm's callback not to re-arm, making this a single shot.
    m_interval = 0;
    m_callback = std::move(onTimeout);
    arm(ms);
}

void ClockTimer::startRepeating(qint64 intervalMs, Clock::Callback onTick)
{
    stop();
    m_interval = intervalMs;
    m_callback = std::move(onTick);
    arm(intervalMs);
}

void ClockTimer::stop()
{
    if (m_handle != 0)
        m_clock.cancel(std::exchange(m_handle, 0));
}

void ClockTimer::arm(qint64 ms)
{
    // m_handle is cleared first so a single shot reads as inactive inside its callback; a
    // repeating timer re-arms before the callback, so stop() called from the callback cancels the
    // next tick.
    m_handle = m_clock.schedule(ms, [this] {
        m_handle = 0;
        if (m_interval > 0)
            arm(m_interval);
        // A copy: the callback may restart or stop this timer.
        const Clock::Callback callback = m_callback;
        callback();
    });
}
