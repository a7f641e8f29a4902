// SPDX-License-Identifier: MIT
#pragma once

#include "inspectionreport.h"

#include <QString>
#include <functional>
#include <optional>

namespace report {

// One thickness reading of a measurement file, whatever its kind.
struct Reading
{
    qint64 number = 0; // 1-based, as the file views number records
    QString date;      // YYYY-MM-DD; empty when the file has none
    QString time;      // hh:mm:ss
    int thickness = 0; // hundredths of a millimetre; 0 is a reading without a value
    std::optional<int> speed;
    std::optional<int> modeRaw;
    std::optional<int> probe;
};

// The acceptance limits in hundredths of a millimetre.
struct Limits
{
    std::optional<int> nominal;
    std::optional<int> minimum;
    std::optional<int> toleranceMin;
    std::optional<int> toleranceMax;

    bool any() const { return minimum || toleranceMin || toleranceMax; }
    bool belowMinimum(int thickness) const { return thickness > 0 && minimum && thickness < *minimum; }
    bool belowTolerance(int thickness) const { return thickness > 0 && toleranceMin && thickness < *toleranceMin; }
    bool aboveTolerance(int thickness) const { return thickness > 0 && toleranceMax && thickness > *toleranceMax; }
    bool outside(int thickness) const
    {
        return belowMinimum(thickness) || belowTolerance(thickness) || aboveTolerance(thickness);
    }
};

// The report's limits for a file: the user's, with the gauge's tolerance band.
Limits limitsFor(const ReportOptions &options, const GaugeDetails &gauge);

// Hands each reading of the file to `visit` in file order, read as it goes (a points
// file is never held parsed). The source must be a measurement file of its section.
void forEachReading(const ReportSource &source, const std::function<void(const Reading &)> &visit);

} // namespace report
