// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>

// A request to stop, shared between the one who asks and the operation that honours it;
// either may be on another thread.
class CancelToken
{
public:
    CancelToken()
        : m_cancelled(std::make_shared<std::atomic<bool>>(false))
    {
    }

    void cancel() { *m_cancelled = true; }
    bool isCancelled() const { return *m_cancelled; }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};
