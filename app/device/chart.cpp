// SPDX-License-Identifier: MIT
#include "chart.h"

#include "axisticks.h"
#include "format.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kTopRoom = 10;
constexpr double kRightRoom = 14;
constexpr double kBareRoom = 8;    // edge without an axis
constexpr double kTitleRoom = 18;  // an axis title beside its labels
constexpr double kTickLength = 4;
constexpr double kLabelGap = 6;
constexpr double kFitPadding = 0.05; // a fitted value range leaves 5 % above and below
constexpr double kBarGapFrom = 6;    // bars narrower than this touch
constexpr int kPointsPerColumn = 2;  // beyond this a line is drawn column by column

// An axis with a fixed list of steps chooses from that list; otherwise any step of 1, 2, 2.5 or 5
// × 10^k may be chosen.
double axisStep(const AxisOptions &axis, double range, double pixels)
{
    return axis.steps.isEmpty() ? axis::niceStep(range, pixels, axis.spacing)
                                : axis::stepFrom(axis.steps, range, pixels, axis.spacing);
}

QString tickLabel(const AxisOptions &axis, double value, double step)
{
    // Negative decimals mean the count follows from the step, so steps of 0.25 show 2 decimals.
    return formatFixed(value, axis.decimals >= 0 ? axis.decimals : axis::decimalsForStep(step));
}

bool labelled(const AxisOptions &axis, double value)
{
    // Ticks outside [labelFrom, labelTo] keep their grid line but get no label; the 1e-9 margin
    // keeps a bound reached only up to rounding labelled.
    return value >= axis.labelFrom - 1e-9 && value <= axis.labelTo + 1e-9;
}

// A 1 px line lands on whole device pixels.
double crisp(double px)
{
    // Floor plus a half centres the line on one pixel row instead of spreading it over two: 10.7
    // becomes 10.5.
    return std::floor(px) + 0.5;
}

} // namespace

Chart::Chart(ChartOptions options, ChartTheme theme)
    : m_options(std::move(options))
    , m_theme(std::move(theme))
{
    // Sets a y range before any data arrives, so the mappings have a span.
    fitY();
}

void Chart::setData(QList<double> xs, QList<double> ys)
{
    // Points without a y value are filled with NaN and draw as gaps; surplus y values are dropped.
    // The xs must ascend, because lookups binary-search them.
    ys.resize(xs.size(), std::nan(""));
    m_xs = std::move(xs);
    m_evenX = false;
    setYs(std::move(ys));
}

void Chart::setSeries(QList<double> ys, double firstX)
{
    m_xs.clear();
    // No x list is kept; each position follows from m_firstX and the index.
    m_evenX = true;
    m_firstX = firstX;
    setYs(std::move(ys));
}

void Chart::setYs(QList<double> ys)
{
    m_ys = std::move(ys);
    // The min/max index is rebuilt from the new values before the fit reads it.
    m_index = MinMaxIndex(m_ys);
    fitY();
}

qsizetype Chart::lowerIndex(double x, qsizetype from, qsizetype to) const
{
    // For both lookup functions the answer lies in [from, to]; a NaN x or an empty span answers
    // `from`.
    if (!m_evenX)
        return std::lower_bound(m_xs.begin() + from, m_xs.begin() + to, x) - m_xs.begin();
    if (std::isnan(x) || from >= to)
        return from;
    // The first guess assumes unit spacing from m_firstX. The two loops then move it until every
    // earlier index has an x below the target and the index itself does not.
    qsizetype i = qsizetype(std::clamp(std::ceil(x - m_firstX), double(from), double(to)));
    // The subtraction may round across a whole number: settle on the exact boundary.
    while (i > from && xAt(i - 1) >= x)
        --i;
    while (i < to && xAt(i) < x)
        ++i;
    return i;
}

qsizetype Chart::upperIndex(double x, qsizetype from, qsizetype to) const
{
    if (!m_evenX)
        return std::upper_bound(m_xs.begin() + from, m_xs.begin() + to, x) - m_xs.begin();
    if (std::isnan(x) || from >= to)
        return from;
    // As in lowerIndex, but the answer is the first index whose x lies strictly after the target.
    qsizetype i = qsizetype(std::clamp(std::floor(x - m_firstX) + 1, double(from), double(to)));
    while (i > from && xAt(i - 1) > x)
        --i;
    while (i < to && xAt(i) <= x)
        ++i;
    return i;
}

void Chart::setXRange(double min, double max)
{
    m_xMin = min;
    // A span of zero or less becomes one unit wide, so the pixel mappings never divide by zero.
    m_xMax = max > min ? max : min + 1;
    fitY();
}

void Chart::setSize(QSizeF size)
{
    m_size = size;
}

QRectF Chart::plotArea() const
{
    const AxisOptions &x = m_options.x;
    const AxisOptions &y = m_options.y;
    const double left = y.shown ? y.size + (y.title.isEmpty() ? 0 : kTitleRoom) : kBareRoom;
    const double bottom = x.shown ? x.size + (x.title.isEmpty() ? 0 : kTitleRoom) : kBareRoom;
    // Width and height never drop below one pixel, even when the chart is smaller than its
    // margins.
    return QRectF(left, kTopRoom, std::max(1.0, m_size.width() - left - kRightRoom),
                  std::max(1.0, m_size.height() - kTopRoom - bottom));
}

double Chart::xToPixel(double x) const
{
    const QRectF plot = plotArea();
    return plot.left() + (x - m_xMin) / (m_xMax - m_xMin) * plot.width();
}

double Chart::pixelToX(double px) const
{
    const QRectF plot = plotArea();
    return m_xMin + (px - plot.left()) / plot.width() * (m_xMax - m_xMin);
}

double Chart::yToPixel(double y) const
{
    const QRectF plot = plotArea();
    const double part = (y - m_yMin) / (m_yMax - m_yMin) * plot.height();
    // With yDownward, m_yMin sits at the top of the plot and values grow downward.
    return m_options.yDownward ? plot.top() + part : plot.bottom() - part;
}

double Chart::pixelToY(double py) const
{
    const QRectF plot = plotArea();
    const double part = m_options.yDownward ? py - plot.top() : plot.bottom() - py;
    return m_yMin + part / plot.height() * (m_yMax - m_yMin);
}

qsizetype Chart::nearestIndex(double x) const
{
    if (m_ys.isEmpty())
        return -1;
    const qsizetype after = lowerIndex(x, 0, m_ys.size());
    if (after == 0)
        return 0;
    if (after == m_ys.size())
        return after - 1;
    // A pointer exactly midway between two points goes to the earlier one.
    return x - xAt(after - 1) <= xAt(after) - x ? after - 1 : after;
}

void Chart::setYIncluded(QList<double> values)
{
    // These values widen the fitted y range, but only when the visible range has data and no fixed
    // range is set.
    m_yIncluded = std::move(values);
    fitY();
}

void Chart::fitY()
{
    // A fixed range from the options overrides the fit, so setXRange and setYIncluded then leave y
    // unchanged.
    if (m_options.yRange) {
        std::tie(m_yMin, m_yMax) = *m_options.yRange;
        return;
    }
    const auto [from, to] = visibleIndices();
    MinMaxIndex::Extent extent = m_index.extent(from, to);
    if (extent.empty()) {
        m_yMin = 0;
        m_yMax = 1;
        return;
    }
    for (const double value : m_yIncluded) {
        extent.min = std::min(extent.min, value);
        extent.max = std::max(extent.max, value);
    }
    // Example: visible values from 10 to 20 give 9.5 to 20.5. A flat line at 0 gives −0.1 to 0.1,
    // and one at 50 gives 47.5 to 52.5.
    const double pad = extent.max > extent.min ? (extent.max - extent.min) * kFitPadding
                                               : std::max(0.1, std::abs(extent.max) * kFitPadding);
    m_yMin = extent.min - pad;
    m_yMax = extent.max + pad;
}

std::pair<qsizetype, qsizetype> Chart::visibleIndices() const
{
    const qsizetype from = lowerIndex(m_xMin, 0, m_ys.size());
    const qsizetype to = upperIndex(m_xMax, 0, m_ys.size());
    // One extra point on each side lets lines run to the plot edge toward their neighbours off
    // screen; the y fit includes these points as well.
    return {std::max<qsizetype>(from - 1, 0), std::min(to + 1, m_ys.size())};
}

bool Chart::decimated(qsizetype from, qsizetype to) const
{
    // More than two points per pixel column switch drawing to per-column extents.
    return to - from > kPointsPerColumn * plotArea().width();
}

void Chart::paint(QPainter &painter) const
{
    // The restore undoes the font and clip set here, along with any painter state the callbacks
    // change.
    painter.save();
    painter.setFont(m_theme.font);
    paintAxes(painter);
    // Axes are drawn before the clip is set, since their labels lie outside the plot; the
    // callbacks and the series are clipped to it.
    painter.setClipRect(plotArea());
    if (m_options.before)
        m_options.before(painter, *this);
    paintSeries(painter);
    if (m_options.after)
        m_options.after(painter, *this);
    painter.restore();
}

QImage Chart::toImage(qreal pixelRatio) const
{
    // The image holds pixelRatio times as many pixels, but painting keeps the chart's logical
    // coordinates.
    QImage image((m_size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(m_theme.surface.isValid() ? m_theme.surface : QColor(Qt::white));
    QPainter painter(&image);
    paint(painter);
    return image;
}

QByteArray Chart::toPng(qreal pixelRatio) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    toImage(pixelRatio).save(&buffer, "PNG");
    return bytes;
}

void Chart::paintAxes(QPainter &painter) const
{
    const QRectF plot = plotArea();
    // Grid lines and ticks are drawn without antialiasing, so lines at half-pixel positions stay
    // one pixel sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintYAxis(painter, plot);
    paintXAxis(painter, plot);
}

void Chart::paintYAxis(QPainter &painter, const QRectF &plot) const
{
    const AxisOptions &axis = m_options.y;
    if (!axis.shown)
        return;
    const double step = axisStep(axis, m_yMax - m_yMin, plot.height());
    for (const double value : axis::ticks(std::min(m_yMin, m_yMax), std::max(m_yMin, m_yMax), step)) {
        const double py = crisp(yToPixel(value));
        painter.setPen(QPen(m_theme.grid, 1));
        // The grid line starts kTickLength to the left of the plot, and that stub forms the tick.
        painter.drawLine(QPointF(plot.left() - kTickLength, py), QPointF(plot.right(), py));
        if (!labelled(axis, value))
            continue;
        painter.setPen(m_theme.textMuted);
        // The label box is 20 px tall, centred on the line, with its right edge kLabelGap short of
        // the plot.
        const QRectF box(plot.left() - axis.size, py - 10, axis.size - kLabelGap, 20);
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, tickLabel(axis, value, step));
    }
    if (axis.title.isEmpty())
        return;
    painter.save();
    painter.setPen(m_theme.textMuted);
    // The title is turned a quarter turn counter-clockwise in the strip at the chart's left edge
    // and centred on the plot's height.
    painter.translate(kTitleRoom / 2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, -kTitleRoom / 2, plot.height(), kTitleRoom), Qt::AlignCenter,
                     axis.title);
    painter.restore();
}

QList<Chart::Tick> Chart::xTicks() const
{
    const AxisOptions &axis = m_options.x;
    const double step = axisStep(axis, m_xMax - m_xMin, plotArea().width());
    QList<Tick> ticks;
    for (const double value : axis::ticks(m_xMin, m_xMax, step))
        ticks.append({value, labelled(axis, value) ? tickLabel(axis, value, step) : QString()});
    return ticks;
}

void Chart::paintXAxis(QPainter &painter, const QRectF &plot) const
{
    const AxisOptions &axis = m_options.x;
    if (!axis.shown)
        return;
    for (const auto &[value, label] : xTicks()) {
        const double px = crisp(xToPixel(value));
        painter.setPen(QPen(m_theme.grid, 1));
        painter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom() + kTickLength));
        if (label.isEmpty())
            continue;
        painter.setPen(m_theme.textMuted);
        // Centred under its tick, but never past the chart's right edge.
        const double half = painter.fontMetrics().horizontalAdvance(label) / 2.0;
        // Example: in a 600 px chart, a 40 px label at px 590 is centred at 579 instead, so its
        // right end stops one pixel short of the edge.
        const double centre = std::min(px, m_size.width() - half - 1);
        const QRectF box(centre - 40, plot.bottom() + kTickLength, 80, axis.size - kTickLength);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, label);
    }
    if (axis.title.isEmpty())
        return;
    painter.setPen(m_theme.textMuted);
    painter.drawText(QRectF(plot.left(), plot.bottom() + axis.size, plot.width(), kTitleRoom), Qt::AlignCenter,
                     axis.title);
}

void Chart::paintSeries(QPainter &painter) const
{
    const auto [from, to] = visibleIndices();
    // Nothing is drawn when no point lies in or beside the visible range.
    if (from >= to)
        return;
    if (m_options.series.style == SeriesStyle::Bars)
        paintBars(painter, from, to);
    else
        paintLines(painter, from, to);
}

QList<QPolygonF> Chart::exactLines(qsizetype from, qsizetype to) const
{
    QList<QPolygonF> lines(1);
    for (qsizetype i = from; i < to; ++i) {
        if (std::isnan(m_ys[i])) {
            // A NaN ends the current polyline; a run of NaNs opens only one new polyline.
            if (!lines.last().isEmpty())
                lines.append(QPolygonF());
            continue;
        }
        lines.last().append(QPointF(xToPixel(xAt(i)), yToPixel(m_ys[i])));
    }
    return lines;
}

QList<QPolygonF> Chart::decimatedLines(qsizetype from, qsizetype to) const
{
    const QRectF plot = plotArea();
    const int columns = int(std::ceil(plot.width()));
    QList<QPolygonF> lines(1);
    // Unlike the widened range, only points inside [m_xMin, m_xMax] are used, so each column
    // covers x values that are actually on screen.
    qsizetype a = lowerIndex(m_xMin, from, to);
    const qsizetype end = upperIndex(m_xMax, a, to);
    qsizetype lastDrawn = -2;
    for (int c = 0; c < columns && a < end; ++c) {
        const double edge = pixelToX(plot.left() + c + 1);
        // Points whose x lies before the column's right edge belong to it. The last column takes
        // all that remain, so rounding in pixelToX cannot drop the final points.
        const qsizetype b = c + 1 == columns ? end : lowerIndex(edge, a, end);
        const qsizetype first = m_index.nextValue(a);
        if (first < b) {
            const qsizetype last = m_index.previousValue(b - 1);
            const MinMaxIndex::Extent extent = m_index.extent(a, b);
            // A jump in index between columns starts a new polyline, so the gap shows. lastDrawn
            // starts at −2, so the first column never counts as continuing a line.
            if (first != lastDrawn + 1 && !lines.last().isEmpty())
                lines.append(QPolygonF());
            const double px = plot.left() + c + 0.5;
            // Each column adds four points in this order: first value, minimum, maximum, last
            // value. columnSegments relies on this order.
            lines.last() << QPointF(px, yToPixel(m_ys[first])) << QPointF(px, yToPixel(extent.min))
                         << QPointF(px, yToPixel(extent.max)) << QPointF(px, yToPixel(m_ys[last]));
            lastDrawn = last;
        }
        a = b;
    }
    return lines;
}

QList<QLineF> Chart::pathSegments(const QList<QPolygonF> &lines)
{
    QList<QLineF> segments;
    for (const QPolygonF &line : lines) {
        for (qsizetype i = 1; i < line.size(); ++i)
            segments.append(QLineF(line[i - 1], line[i]));
    }
    return segments;
}

QList<QLineF> Chart::columnSegments(const QList<QPolygonF> &lines)
{
    // Each column's extent (its first and last value lie within it) and the step
    // from the previous column's last value.
    QList<QLineF> segments;
    for (const QPolygonF &line : lines) {
        for (qsizetype i = 0; i + 3 < line.size(); i += 4) {
            // Points i + 1 and i + 2 are the column's minimum and maximum; the segment from i − 1
            // to i joins the previous column's last value to this column's first.
            segments.append(QLineF(line[i + 1], line[i + 2]));
            if (i > 0)
                segments.append(QLineF(line[i - 1], line[i]));
        }
    }
    return segments;
}

void Chart::paintLines(QPainter &painter, qsizetype from, qsizetype to) const
{
    const SeriesOptions &series = m_options.series;
    const bool many = decimated(from, to);
    const QList<QPolygonF> lines = many ? decimatedLines(from, to) : exactLines(from, to);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (series.fill.isValid()) {
        // The fill closes each polyline down to y = 0, held inside the plot when 0 lies outside
        // the y range.
        const double base = std::clamp(yToPixel(0), plotArea().top(), plotArea().bottom());
        painter.setPen(Qt::NoPen);
        painter.setBrush(series.fill);
        for (const QPolygonF &line : lines) {
            if (line.size() > 1)
                painter.drawPolygon(QPolygonF(line) << QPointF(line.last().x(), base) << QPointF(line.first().x(), base));
        }
    }
    // Stroked as one path, a line that doubles back on itself (noisy readings,
    // column extents) costs a fill of its whole outline on every scan line; its
    // segments, each with round caps, look the same and cost their own area.
    painter.setPen(QPen(series.color, series.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (const QLineF &segment : many ? columnSegments(lines) : pathSegments(lines))
        painter.drawLine(segment);
    // Dots are skipped when drawing is decimated, because one dot would stand for many points.
    if (series.dotSize <= 0 || many)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(series.color);
    const double radius = series.dotSize / 2;
    for (qsizetype i = from; i < to; ++i) {
        if (!std::isnan(m_ys[i]))
            painter.drawEllipse(QPointF(xToPixel(xAt(i)), yToPixel(m_ys[i])), radius, radius);
    }
}

void Chart::paintBars(QPainter &painter, qsizetype from, qsizetype to) const
{
    const QRectF plot = plotArea();
    // Bars run from y = 0 to their value, upward or downward according to the axis direction.
    const double base = yToPixel(0);
    const QColor colour = m_options.series.color;
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto bar = [&](double left, double right, double value) {
        const double end = yToPixel(value);
        painter.fillRect(QRectF(left, std::min(base, end), right - left, std::abs(end - base)), colour);
    };
    if (decimated(from, to)) {
        // Many bars to a pixel column: the longest one covers the others.
        const int columns = int(std::ceil(plot.width()));
        qsizetype a = from;
        for (int c = 0; c < columns; ++c) {
            const double edge = pixelToX(plot.left() + c + 1);
            const qsizetype b = lowerIndex(edge, a, to);
            const MinMaxIndex::Extent extent = m_index.extent(a, b);
            // A column without values gets no bar; a drawn bar is exactly one pixel wide.
            if (!extent.empty())
                bar(plot.left() + c, plot.left() + c + 1, extent.max);
            a = b;
        }
        return;
    }
    // barWidth is in x units. Example: 0.8 of a unit over a 10-unit span in a 400 px plot gives 32
    // px.
    const double width = m_options.series.barWidth * plot.width() / (m_xMax - m_xMin);
    for (qsizetype i = from; i < to; ++i) {
        if (std::isnan(m_ys[i]))
            continue;
        const double centre = xToPixel(xAt(i));
        const double left = std::round(centre - width / 2);
        // Edges are rounded to whole pixels. Bars at least kBarGapFrom px wide lose their right
        // pixel so neighbours keep a gap, narrower bars may touch, and every bar stays at least 1
        // px wide. Example: 32 px around a centre of 100.3 spans 84 to 115.
        double right = std::round(centre + width / 2) - (width >= kBarGapFrom ? 1 : 0);
        right = std::max(right, left + 1);
        bar(left, right, m_ys[i]);
    }
}
