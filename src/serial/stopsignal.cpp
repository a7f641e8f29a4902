// SPDX-License-Identifier: MIT
#include "stopsignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

StopSignal::StopSignal()
    : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

StopSignal::~StopSignal()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void StopSignal::raise()
{
    m_raised.store(true, std::memory_order_release);
    if (m_wakeFd >= 0) {
        const eventfd_t one = 1;
        // Fails only when the counter is saturated, which already wakes poll().
        [[maybe_unused]] const int r = ::eventfd_write(m_wakeFd, one);
    }
}
