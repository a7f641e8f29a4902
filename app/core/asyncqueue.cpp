// SPDX-License-Identifier: MIT
#include "asyncqueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

struct WaitForTurn
{
    bool &busy;
    std::deque<std::coroutine_handle<>> &waiting;

    bool await_ready() const noexcept { return !busy; }
    void await_suspend(std::coroutine_handle<> handle) { waiting.push_back(handle); }
    void await_resume() const noexcept {}
};

} // namespace

AsyncQueue::Turn &AsyncQueue::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        release();
        m_queue = std::move(other.m_queue);
        other.m_queue.reset();
    }
    return *this;
}

void AsyncQueue::Turn::release()
{
    if (const auto queue = m_queue.lock())
        (*queue)->next();
    m_queue.reset();
}

AsyncQueue::~AsyncQueue()
{
    // Steps still waiting belong to tasks of an owner that is going away; they
    // never resume, and their frames go with their tasks.
    m_waiting.clear();
}

QCoro::Task<AsyncQueue::Turn> AsyncQueue::enter()
{
    std::weak_ptr<AsyncQueue *> self = m_self;
    co_await WaitForTurn{m_busy, m_waiting};
    // A step resumed from next() finds m_busy already set for it.
    m_busy = true;
    co_return Turn(self);
}

void AsyncQueue::next()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    const std::coroutine_handle<> handle = m_waiting.front();
    m_waiting.pop_front();
    // Resumed from the event loop, so a long queue never deepens the stack.
    std::weak_ptr<AsyncQueue *> self = m_self;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, handle] {
            if (!self.expired())
                handle.resume();
        },
        Qt::QueuedConnection);
}
