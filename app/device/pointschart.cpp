// SPDX-License-Identifier: MIT
#include "pointschart.h"

#include "axisticks.h"
#include "localization.h"
#include "pointsfile.h"
#include "valuetooltip.h"

#include <algorithm>
#include <cmath>

namespace {

// Dots are drawn only up to kMostDots records: 200 records get 4-pixel dots, while 201 get a bare
// line. The y axis shows two decimals because the values are millimetres made from hundredths.
ChartOptions pointsOptions(const ChartTheme &theme, qsizetype count)
{
    ChartOptions options;
    options.x.steps = axis::kWholeSteps;
    options.x.decimals = 0;
    options.y.size = 50;
    options.y.spacing = 30;
    options.y.decimals = 2;
    options.series.color = theme.accent;
    options.series.lineWidth = 1.5;
    options.series.dotSize = count <= PointsChart::kMostDots ? 4 : 0;
    return options;
}

QList<int> recordThicknesses(const PointsFile &file)
{
    QList<int> out;
    out.reserve(file.records.size());
    for (const PointsRecord &record : file.records)
        out.append(record.thickness);
    return out;
}

} // namespace

PointsChart::PointsChart(const QList<int> &thicknesses, const ChartTheme &theme)
    : FileChart(pointsOptions(theme, thicknesses.size()), theme, kHeight)
    , m_count(thicknesses.size())
{
    // Records are numbered from 1: x is the number, never stored.
    QList<double> ys(m_count);
    for (qsizetype i = 0; i < m_count; ++i) {
        const int thickness = thicknesses[i];
        // Hundredths become millimetres, so 1234 is 12.34. A thickness of 0 or below becomes NaN,
        // which the line leaves as a gap.
        ys[i] = thickness > 0 ? thickness / 100.0 : std::nan("");
    }
    chart().setSeries(std::move(ys), 1);
    showWhole();
}

PointsChart::PointsChart(const PointsFile &file, const ChartTheme &theme)
    : PointsChart(recordThicknesses(file), theme)
{
}

bool PointsChart::shown(const PointsFile &file)
{
    // A single record would be only a point, with no line to draw.
    return file.records.size() > 1;
}

ZoomBounds PointsChart::bounds() const
{
    // The range ends at least at 2, so one or two records still give a span from 1 to 2. The third
    // value is min(4, max(1, count − 1)): ten records give 4, three give 2, and one gives 1. The
    // function rounds every x to a whole record number.
    const double last = std::max<double>(2, double(m_count));
    return {1, last, std::min(4.0, std::max(1.0, double(m_count - 1))), 1, last,
            [](double x) { return std::round(x); }};
}

QString PointsChart::rangeLabel(double min, double max) const
{
    return numberedRangeLabel(min, max, m_count);
}

QString PointsChart::resetLabel() const
{
    return translate(QStringLiteral("chart.zoomAll"));
}

QString PointsChart::hint(bool) const
{
    return {};
}

std::optional<ChartTooltip> PointsChart::hover(QPointF pixel) const
{
    const qsizetype i = chart().nearestIndex(chart().pixelToX(pixel.x()));
    // A negative index means no point lies near the pointer, so no tooltip is shown.
    if (i < 0)
        return std::nullopt;
    const double value = chart().ys()[i];
    // A gap has no height, so the cursor is placed at the bottom of the plot, converted to a y
    // value. The label still numbers the record from 1.
    const double y = std::isnan(value) ? chart().pixelToY(chart().plotArea().bottom()) : value;
    return ChartTooltip{{chart().xAt(i), y}, numberedValueText(i + 1, value), {}, {}, nearTop(y, 40)};
}
