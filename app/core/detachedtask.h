// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <exception>
#include <functional>

// Starts `task` without awaiting it: the one way to leave an operation running
// (timer ticks, listeners). A failure goes to `onFailure`, or is dropped when
// there is none; it never escapes into the event loop.
void startDetached(QCoro::Task<> task, std::function<void(std::exception_ptr)> onFailure = {});
