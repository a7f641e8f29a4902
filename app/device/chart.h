// SPDX-License-Identifier: MIT
#pragma once

#include "chartoptions.h"
#include "charttheme.h"
#include "minmaxindex.h"

#include <QByteArray>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The charting component: one series over x and y axes, drawn with QPainter in
// logical pixels, so the same drawing goes to the screen or into an image at any
// pixel ratio. A series longer than the plot is wide is drawn as the minimum and
// maximum of each pixel column, so a redraw costs as much as the plot's pixels.
class Chart
{
public:
    Chart(ChartOptions options, ChartTheme theme);

    // x ascending; NaN in y is a gap (no line across it, no dot, no bar).
    void setData(QList<double> xs, QList<double> ys);
    // A series whose x is firstX, firstX + 1, … by index, computed rather than stored.
    void setSeries(QList<double> ys, double firstX);
    // The x values given to setData; empty for a series set by setSeries.
    const QList<double> &xs() const { return m_xs; }
    double xAt(qsizetype i) const { return m_evenX ? m_firstX + double(i) : m_xs[i]; }
    const QList<double> &ys() const { return m_ys; }
    void setXRange(double min, double max);
    double xMin() const { return m_xMin; }
    double xMax() const { return m_xMax; }
    void setSize(QSizeF size);
    // Values a fitted y range always takes in, besides the data (a report's limit lines).
    void setYIncluded(QList<double> values);
    QSizeF size() const { return m_size; }

    const ChartOptions &options() const { return m_options; }
    const ChartTheme &theme() const { return m_theme; }
    QRectF plotArea() const;
    double yMin() const { return m_yMin; }
    double yMax() const { return m_yMax; }

    double xToPixel(double x) const;
    double pixelToX(double px) const;
    double yToPixel(double y) const;
    double pixelToY(double py) const;

    // A tick of the x axis: its value and label (empty where the axis labels no tick).
    struct Tick
    {
        double value;
        QString label;
    };
    QList<Tick> xTicks() const;

    // The data index whose x is nearest to x; −1 without data.
    qsizetype nearestIndex(double x) const;

    void paint(QPainter &painter) const;
    // The chart on the theme's surface colour, at that pixel ratio.
    QImage toImage(qreal pixelRatio = 1) const;
    QByteArray toPng(qreal pixelRatio = 1) const;

private:
    void setYs(QList<double> ys);
    void fitY();
    // The first index in [from, to) whose x is ≥ x (lower) or > x (upper); `to` when none.
    qsizetype lowerIndex(double x, qsizetype from, qsizetype to) const;
    qsizetype upperIndex(double x, qsizetype from, qsizetype to) const;
    // The data indices that reach into the view, one beyond each edge.
    std::pair<qsizetype, qsizetype> visibleIndices() const;
    bool decimated(qsizetype from, qsizetype to) const;
    QList<QPolygonF> exactLines(qsizetype from, qsizetype to) const;
    // Four points per pixel column: first, minimum, maximum and last value.
    QList<QPolygonF> decimatedLines(qsizetype from, qsizetype to) const;
    void paintAxes(QPainter &painter) const;
    void paintYAxis(QPainter &painter, const QRectF &plot) const;
    void paintXAxis(QPainter &painter, const QRectF &plot) const;
    void paintSeries(QPainter &painter) const;
    // The segments to stroke: between neighbouring points, or of the column lines.
    static QList<QLineF> pathSegments(const QList<QPolygonF> &lines);
    static QList<QLineF> columnSegments(const QList<QPolygonF> &lines);
    void paintLines(QPainter &painter, qsizetype from, qsizetype to) const;
    void paintBars(QPainter &painter, qsizetype from, qsizetype to) const;

    ChartOptions m_options;
    ChartTheme m_theme;
    QList<double> m_xs;
    bool m_evenX = false;
    double m_firstX = 0;
    QList<double> m_ys;
    MinMaxIndex m_index;
    QList<double> m_yIncluded;
    double m_xMin = 0;
    double m_xMax = 1;
    double m_yMin = 0;
    double m_yMax = 1;
    QSizeF m_size{600, 320};
};
