// SPDX-License-Identifier: MIT
#include "runningstats.h"

#include <algorithm>
#include <cmath>

// Welford's update: d is taken from the old mean and the second factor from the new one. For the
// readings 2 and then 4, m_m2 goes from 0 to 2 and the mean goes to 3.
void RunningStats::add(int x)
{
    ++m_n;
    m_min = std::min(m_min, double(x));
    m_max = std::max(m_max, double(x));
    const double d = x - m_mean;
    m_mean += d / m_n;
    m_m2 += d * (x - m_mean);
}

std::optional<StatsSnapshot> RunningStats::snapshot() const
{
    if (m_n == 0)
        return std::nullopt;
    // The sample deviation divides by n − 1, so a single reading gives 0 rather than dividing by
    // zero.
    const double sd = m_n > 1 ? std::sqrt(m_m2 / (m_n - 1)) : 0;
    return StatsSnapshot{m_n, m_min, m_max, m_mean, sd};
}
