// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <coroutine>
#include <deque>
#include <memory>

// Runs awaited steps one at a time, in the order they asked for their turn; a
// step that fails never blocks the ones after it. Every request queue and write
// chain of the device link is one of these.
class AsyncQueue
{
public:
    // Holds the queue until destroyed; then the next waiting step runs.
    class Turn
    {
    public:
        Turn() = default;
        explicit Turn(std::weak_ptr<AsyncQueue *> queue)
            : m_queue(std::move(queue))
        {
        }
        Turn(Turn &&other) noexcept
            : m_queue(std::move(other.m_queue))
        {
            other.m_queue.reset();
        }
        Turn &operator=(Turn &&other) noexcept;
        ~Turn() { release(); }
        void release();

    private:
        std::weak_ptr<AsyncQueue *> m_queue;
    };

    AsyncQueue() = default;
    ~AsyncQueue();
    AsyncQueue(const AsyncQueue &) = delete;
    AsyncQueue &operator=(const AsyncQueue &) = delete;

    // Waits until every earlier turn has been released.
    QCoro::Task<Turn> enter();
    bool isBusy() const { return m_busy; }

private:
    void next();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
    std::shared_ptr<AsyncQueue *> m_self = std::make_shared<AsyncQueue *>(this);
};
