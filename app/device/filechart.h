// SPDX-License-Identifier: MIT
#pragma once

#include "chart.h"
#include "charttooltip.h"
#include "zoombounds.h"

#include <optional>
#include <utility>

class ZoomModel;

// A chart of one measurement file: the charting component with the file's data and
// options, the zoom bounds it allows, the ZoomBar's texts and the cursor's tooltip.
class FileChart
{
public:
    virtual ~FileChart() = default;
    FileChart(const FileChart &) = delete;
    FileChart &operator=(const FileChart &) = delete;

    Chart &chart() { return m_chart; }
    const Chart &chart() const { return m_chart; }

    virtual ZoomBounds bounds() const = 0;
    // The ZoomBar's label of the visible range.
    virtual QString rangeLabel(double min, double max) const = 0;
    virtual QString resetLabel() const = 0;
    // The hint under the chart; empty when it has none.
    virtual QString hint(bool touch) const = 0;
    // The cursor over a pixel of the chart.
    virtual std::optional<ChartTooltip> hover(QPointF pixel) const = 0;

    // Shows the model's view, or the whole range without a model.
    void showView(const ZoomModel &model);
    void showWhole();

    // The x values between two pixel columns, each clamped to the plot, ascending.
    std::pair<double, double> selection(double fromPixel, double toPixel) const;
    // The shade over the plot between two pixel columns while a range is dragged.
    void paintSelection(QPainter &painter, double fromPixel, double toPixel) const;
    // The cursor line at the tooltip's point and the tooltip above or below that point,
    // kept inside the chart.
    void paintCursor(QPainter &painter, const ChartTooltip &tooltip) const;

protected:
    FileChart(ChartOptions options, const ChartTheme &theme, double height);
    // Text for "n of N" ranges: whole numbers inside the view.
    static QString numberedRangeLabel(double min, double max, qsizetype count);
    // A tooltip sits below its point when the point is nearer the top than this.
    bool nearTop(double y, double distance) const;

private:
    Chart m_chart;
};
