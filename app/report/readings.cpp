// SPDX-License-Identifier: MIT
#include "readings.h"

#include "ascan.h"
#include "bscan.h"
#include "pointsfile.h"

#include <cmath>

namespace report {

namespace {

// Rounds millimetres to hundredths to the nearest integer, e.g. 4.2 mm gives 420; no value gives
// no limit.
std::optional<int> hundredths(std::optional<double> mm)
{
    if (!mm)
        return std::nullopt;
    return int(std::lround(*mm * 100));
}

// Readings are numbered from 1 as the record's index plus one.
void pointsReadings(const QByteArray &bytes, const std::function<void(const Reading &)> &visit)
{
    PointsReader reader(bytes);
    while (reader.nextRecord()) {
        const PointsRecord &r = reader.record();
        visit({r.index + 1, r.date, r.time, r.thickness, r.speed, r.modeRaw, r.probe});
    }
}

// One reading per B-scan value, all sharing the scan's date, time, speed, mode and probe. The
// number is raised before each visit, so it runs 1, 2, 3. A missing date gives an empty one, which
// analyseFile leaves out of the time range.
void bscanReadings(const QByteArray &bytes, const std::function<void(const Reading &)> &visit)
{
    const BScan scan = parseBScan(bytes);
    Reading reading{0, scan.date.value_or(QString()), scan.time.value_or(QString()), 0, scan.speed, scan.modeRaw, scan.probe};
    for (const int value : scan.values) {
        ++reading.number;
        reading.thickness = value;
        visit(reading);
    }
}

// An A-scan yields a single reading. Its datetime is split into the first ten characters as the
// date and everything after index 10 as the time.
void ascanReadings(const QByteArray &bytes, const std::function<void(const Reading &)> &visit)
{
    const AScan scan = parseAScan(bytes);
    visit({1, scan.datetime.left(10), scan.datetime.mid(11), scan.thickness, scan.speed, scan.modeRaw, scan.probe});
}

} // namespace

// Limits are in hundredths of a millimetre: nominal and minimum from the options, the tolerance
// band from the gauge.
Limits limitsFor(const ReportOptions &options, const GaugeDetails &gauge)
{
    return {hundredths(options.nominalMm), hundredths(options.minimumMm), gauge.toleranceMin, gauge.toleranceMax};
}

// Any section other than "a" or "b" is read as a points file.
void forEachReading(const ReportSource &source, const std::function<void(const Reading &)> &visit)
{
    if (source.section == QLatin1String("a"))
        ascanReadings(source.bytes, visit);
    else if (source.section == QLatin1String("b"))
        bscanReadings(source.bytes, visit);
    else
        pointsReadings(source.bytes, visit);
}

} // namespace report
