#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// A result that arrives once, later: one coroutine awaits it, callbacks (a timer,
// a listener) settle it. Copies share the same result; the first settlement wins
// and resumes the awaiting coroutine at once.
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
    void complete(V &&...value)
    {
        if (m_state->settled)
            return;
        if constexpr (std::is_void_v<T>)
            m_state->value = true;
        else
            m_state->value.emplace(std::forward<V>(value)...);
        settle();
    }

    void fail(std::exception_ptr error)
    {
        if (m_state->settled)
            return;
        m_state->error = std::move(error);
        settle();
    }

    auto operator co_await() const
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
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
    void settle()
    {
        m_state->settled = true;
        if (const auto waiting = std::exchange(m_state->waiting, nullptr))
            waiting.resume();
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
