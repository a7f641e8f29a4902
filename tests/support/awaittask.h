// SPDX-License-Identifier: MIT
#pragma once

#include "taskoutcome.h"

#include <QEventLoop>

// Runs a task to its end in a nested event loop and answers its value, or rethrows
// its exception (QCoro::waitFor swallows exceptions and never returns on one).
template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    TaskOutcome<T> outcome;
    auto watching = outcome.watch(std::move(task), [&loop] { loop.quit(); });
    if (!outcome.done)
        loop.exec();
    return outcome.take();
}
