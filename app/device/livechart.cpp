// SPDX-License-Identifier: MIT
#include "livechart.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr double kBandOpacity = 0.14;

} // namespace

ChartOptions LiveChart::chartOptions(std::optional<Band> band, const ChartTheme &theme)
{
    ChartOptions options;
    options.x.shown = false;
    options.y.size = 50;
    options.y.spacing = 30;
    options.y.decimals = 2;
    options.series.color = theme.accent;
    options.series.lineWidth = 2;
    options.series.dotSize = 4;
    if (band) {
        // The band is captured by value, so the callback keeps its own limits. Raw hundredths are
        // divided by 100 to match the series' y values, and the band is painted before the series
        // so it lies behind the line.
        options.before = [band = *band](QPainter &painter, const Chart &chart) {
            QColor colour = chart.theme().ok;
            colour.setAlphaF(kBandOpacity);
            const QRectF plot = chart.plotArea();
            const double a = chart.yToPixel(band.min / 100.0);
            const double b = chart.yToPixel(band.max / 100.0);
            // The top is the smaller of the two pixel values and the height is their absolute
            // difference, so the rectangle is valid whichever limit maps higher on screen.
            painter.fillRect(QRectF(plot.left(), std::min(a, b), plot.width(), std::abs(b - a)), colour);
        };
    }
    return options;
}

LiveChart::LiveChart(const QList<std::optional<int>> &history, std::optional<Band> band, const ChartTheme &theme)
    : m_chart(chartOptions(band, theme), theme)
{
    QList<double> ys(history.size());
    for (qsizetype i = 0; i < history.size(); ++i)
        ys[i] = history[i] ? *history[i] / 100.0 : std::nan("");
    m_chart.setSeries(std::move(ys), 0);
    // With a single reading the x range is 0..1 rather than the empty 0..0.
    m_chart.setXRange(0, std::max<double>(1, double(history.size() - 1)));
    m_chart.setSize({m_chart.size().width(), kHeight});
}

bool LiveChart::shown(qsizetype historyLength)
{
    return historyLength > 1;
}
