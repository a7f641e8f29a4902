// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <functional>
#include <limits>
#include <optional>

class Chart;
class QPainter;

// Drawing before or after the series, in the chart's logical pixels, clipped to the plot.
using ChartHook = std::function<void(QPainter &, const Chart &)>;

struct AxisOptions
{
    bool shown = true;
    QString title;
    double size = 24;             // room for the labels: width of a value axis, height of the x axis
    QList<double> steps;          // tick steps to choose from; empty: 1, 2, 2.5, 5 × 10^k
    double spacing = 60;          // least px between ticks
    int decimals = -1;            // fixed label decimals; −1: by the step
    double labelFrom = -std::numeric_limits<double>::infinity(); // labels only within [from, to]
    double labelTo = std::numeric_limits<double>::infinity();
};

enum class SeriesStyle { Line, Bars };

struct SeriesOptions
{
    SeriesStyle style = SeriesStyle::Line;
    QColor color;
    double lineWidth = 1.5;
    double dotSize = 0; // filled dots of this diameter at every point; 0: none
    QColor fill;        // a line's area down to 0; invalid: none
    double barWidth = 1; // bars: width in x units, centred on the x value
};

struct ChartOptions
{
    AxisOptions x;
    AxisOptions y;
    SeriesOptions series;
    std::optional<std::pair<double, double>> yRange; // fixed; else fitted to the visible data
    bool yDownward = false;                           // 0 at the top: bars hang from it
    ChartHook before;
    ChartHook after;
};
