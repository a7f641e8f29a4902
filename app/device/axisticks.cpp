// SPDX-License-Identifier: MIT
#include "axisticks.h"

#include <algorithm>
#include <cmath>

namespace axis {

namespace {

constexpr double kEpsilon = 1e-9;

double rawStep(double range, double pixels, double spacing)
{
    // Gives the data units that `spacing` pixels cover; fewer than one pixel counts as one, so the
    // step stays finite.
    return range * spacing / std::max(pixels, 1.0);
}

} // namespace

// Up to ten million: a points file of millions of records keeps its labels apart.
const QList<double> kWholeSteps{1,      2,      5,      10,      20,      25,      50,      100,     200,
                                250,    500,    1000,   2000,    2500,    5000,    10000,   20000,   50000,
                                100000, 200000, 250000, 500000, 1000000, 2000000, 2500000, 5000000, 10000000};

double niceStep(double range, double pixels, double spacing, double leastStep)
{
    const double raw = std::max(rawStep(range, pixels, spacing), leastStep);
    // A zero, negative or non-finite raw step falls back to 1.
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0}) {
        // The tolerance lets a raw step of exactly 2, up to rounding, take 2 rather than 2.5.
        // Example: raw 7.5 passes 1, 2, 2.5 and 5, so the result is 10; raw 2.2 gives 2.5.
        if (m * magnitude >= raw * (1 - kEpsilon))
            return m * magnitude;
    }
    return 10 * magnitude;
}

double stepFrom(const QList<double> &steps, double range, double pixels, double spacing)
{
    const double raw = rawStep(range, pixels, spacing);
    // The list is searched in order, so it must ascend for the first match to be the smallest
    // fitting step.
    const auto found = std::find_if(steps.begin(), steps.end(), [raw](double s) { return s >= raw * (1 - kEpsilon); });
    return found != steps.end() ? *found : steps.last();
}

QList<double> ticks(double min, double max, double step)
{
    QList<double> out;
    if (!(step > 0) || !(max >= min))
        return out;
    // Example: min 0.3, max 2 and step 0.5 give k from 1 to 4, so the ticks are 0.5, 1, 1.5 and 2;
    // the tolerance keeps a bound that is itself a multiple.
    const double first = std::ceil(min / step - kEpsilon);
    const double last = std::floor(max / step + kEpsilon);
    for (double k = first; k <= last; ++k)
        out.append(k * step);
    return out;
}

int decimalsForStep(double step)
{
    constexpr int kMostDecimals = 6;
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    for (int decimals = 0; decimals < kMostDecimals; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        // The check is relative to the scaled step: 0.25 fails at 0 and 1 decimals (0.25, 2.5) and
        // passes at 2 (25).
        if (std::abs(scaled - std::round(scaled)) <= scaled * kEpsilon)
            return decimals;
    }
    return kMostDecimals;
}

} // namespace axis
