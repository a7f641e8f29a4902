// SPDX-License-Identifier: MIT
#include "bscanchart.h"

#include "axisticks.h"
#include "bscan.h"
#include "localization.h"
#include "valuetooltip.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHeadroom = 1.15;
constexpr double kEmptyDepth = 11.5;
constexpr double kBarOpacity = 0.7;

ChartOptions bscanOptions(const BScan &scan, const ChartTheme &theme)
{
    // Values are in hundredths of a millimetre; the largest one sets the depth scale.
    const int largest = scan.values.isEmpty() ? 0 : *std::max_element(scan.values.begin(), scan.values.end());
    ChartOptions options;
    options.x.title = translate(QStringLiteral("bscan.index"));
    options.x.steps = axis::kWholeSteps;
    options.x.decimals = 0;
    options.x.labelFrom = 1;
    options.x.labelTo = double(scan.values.size());
    options.y.title = translate(QStringLiteral("metr.col.thickness")) + QStringLiteral(", ")
                      + translate(QStringLiteral("unit.mm"));
    options.y.size = 50;
    options.y.spacing = 30;
    options.y.decimals = 1;
    // Example: a largest value of 1000 gives 10 mm × 1.15 = 11.5 mm; a scan with no positive value
    // gets the fixed 11.5 mm depth.
    options.yRange = std::pair(0.0, largest > 0 ? largest / 100.0 * kHeadroom : kEmptyDepth);
    // With the y axis pointing down, bars grow from the top edge.
    options.yDownward = true;
    options.series.style = SeriesStyle::Bars;
    options.series.color = theme.accent;
    options.series.color.setAlphaF(kBarOpacity);
    return options;
}

} // namespace

BScanChart::BScanChart(const BScan &scan, const ChartTheme &theme)
    : FileChart(bscanOptions(scan, theme), theme, kHeight)
    , m_count(scan.values.size())
{
    QList<double> xs(m_count);
    QList<double> ys(m_count);
    for (qsizetype i = 0; i < m_count; ++i) {
        xs[i] = double(i + 1);
        // Measurements are numbered from 1. A value of 0 or below becomes NaN, which the chart
        // draws as no bar.
        ys[i] = scan.values[i] > 0 ? scan.values[i] / 100.0 : std::nan("");
    }
    chart().setData(std::move(xs), std::move(ys));
    showWhole();
}

bool BScanChart::shown(const BScan &scan)
{
    return !scan.values.isEmpty();
}

ZoomBounds BScanChart::bounds() const
{
    const double n = double(m_count);
    // The last function moves a value to the nearest k + 0.5, the edge between bars k and k + 1:
    // 3.2 becomes 3.5 and 2.9 becomes 2.5. The outer bounds likewise sit half a bar beyond the
    // first and last measurement.
    return {0.5, n + 0.5, 5, 1, n, [](double x) { return std::round(x - 0.5) + 0.5; }};
}

QString BScanChart::rangeLabel(double min, double max) const
{
    return numberedRangeLabel(min, max, m_count);
}

QString BScanChart::resetLabel() const
{
    return translate(QStringLiteral("bscan.zoomReset"));
}

QString BScanChart::hint(bool touch) const
{
    return translate(touch ? QStringLiteral("chart.touchHint") : QStringLiteral("bscan.zoomHint"));
}

std::optional<ChartTooltip> BScanChart::hover(QPointF pixel) const
{
    if (m_count == 0)
        return std::nullopt;
    // Rounds the pointer's x to a measurement number and clamps it into 1..count, so a pointer
    // beyond either end reports the end bar.
    const qsizetype number = std::clamp<qsizetype>(std::llround(chart().pixelToX(pixel.x())), 1, m_count);
    const double value = chart().ys()[number - 1];
    // A missing value anchors the tooltip at depth 0, the top edge, while its text still receives
    // the NaN.
    const double y = std::isnan(value) ? 0 : value;
    return ChartTooltip{{double(number), y}, numberedValueText(number, value), {}, {}, nearTop(y, 40)};
}
