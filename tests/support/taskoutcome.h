// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// Where a task that a test runs ends: its value or its error. watch() awaits the
// task; take() answers the value or rethrows the error once `done` is set.
template<typename T>
class TaskOutcome
{
public:
    bool done = false;

    // Keep the answered task alive until `done`; `onDone` runs when the task ends.
    QCoro::Task<> watch(QCoro::Task<T> task, std::function<void()> onDone = {})
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                m_value = true;
            } else {
                m_value = co_await task;
            }
        } catch (...) {
            m_error = std::current_exception();
        }
        done = true;
        if (onDone)
            onDone();
    }

    T take()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_value);
    }

private:
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> m_value;
    std::exception_ptr m_error;
};
