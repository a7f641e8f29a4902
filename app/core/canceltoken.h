// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

// A request to stop, shared between the one who asks and the operation that honours it.
class CancelToken
{
public:
    CancelToken()
        : m_cancelled(std::make_shared<bool>(false))
    {
    }

    void cancel() { *m_cancelled = true; }
    bool isCancelled() const { return *m_cancelled; }

private:
    std::shared_ptr<bool> m_cancelled;
};
