// SPDX-License-Identifier: MIT
#include "detachedtask.h"

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, std::function<void(std::exception_ptr)> onFailure)
{
    try {
        co_await task;
    } catch (...) {
        if (onFailure)
            onFailure(std::current_exception());
    }
}

} // namespace

void startDetached(QCoro::Task<> task, std::function<void(std::exception_ptr)> onFailure)
{
    // The frame outlives the dropped Task object and frees itself when done.
    guarded(std::move(task), std::move(onFailure));
}
