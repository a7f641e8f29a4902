// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// A result that arrives once, later: one coroutine awaits it, callbacks (a timer,
// a listener) settle it. Copies share the same result and the first settlement
// wins. The awaiting coroutine resumes from the event loop, never inside the
// callback that settled it; a coroutine destroyed while waiting is forgotten.
template<typename T = void>
class Completion
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    struct State
    {
        std::optional<Value> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiting;
        bool settled = false;
    };

public:
    bool isSettled() const { return m_state->settled; }

    template<typename... V>
    void complete(V &&...value) const
    {
        if (m_state->settled)
            return;
        if constexpr (std::is_void_v<T>)
            m_state->value = true;
        else
            m_state->value.emplace(std::forward<V>(value)...);
        settle();
    }

    void fail(std::exception_ptr error) const
    {
        if (m_state->settled)
            return;
        m_state->error = std::move(error);
        settle();
    }

    template<typename E>
    void fail(E error) const
    {
        fail(std::make_exception_ptr(std::move(error)));
    }

    auto operator co_await() const
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            ~Awaiter() { state->waiting = nullptr; }
            bool await_ready() const noexcept { return state->settled; }
            void await_suspend(std::coroutine_handle<> handle) { state->waiting = handle; }
            T await_resume()
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>)
                    return std::move(*state->value);
            }
        };
        return Awaiter{m_state};
    }

private:
    void settle() const
    {
        m_state->settled = true;
        if (!m_state->waiting)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state = m_state] {
                if (const auto waiting = std::exchange(state->waiting, nullptr))
                    waiting.resume();
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
