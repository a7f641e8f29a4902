// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <limits>
#include <optional>

// Count, extremes, mean and sample standard deviation of readings, in raw units.
struct StatsSnapshot
{
    Q_GADGET
    Q_PROPERTY(int n MEMBER n)
    Q_PROPERTY(double min MEMBER min)
    Q_PROPERTY(double max MEMBER max)
    Q_PROPERTY(double mean MEMBER mean)
    Q_PROPERTY(double sd MEMBER sd)

public:
    int n = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
    double sd = 0;
    friend bool operator==(const StatsSnapshot &, const StatsSnapshot &) = default;
};

Q_DECLARE_METATYPE(StatsSnapshot)

// Statistics of a stream of readings in constant memory (running mean and variance).
class RunningStats
{
public:
    void add(int x);
    // Nothing before the first reading.
    std::optional<StatsSnapshot> snapshot() const;
    void reset() { *this = RunningStats(); }

private:
    int m_n = 0;
    double m_min = std::numeric_limits<double>::infinity();
    double m_max = -std::numeric_limits<double>::infinity();
    double m_mean = 0;
    double m_m2 = 0; // sum of squared deviations from the mean
};
