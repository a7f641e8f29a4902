// SPDX-License-Identifier: MIT
#include "filechart.h"

#include "localization.h"
#include "zoommodel.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The width the chart has until it is given its real size; the height comes from the subclass.
constexpr double kDefaultWidth = 600;
constexpr double kSelectionOpacity = 0.15;
constexpr double kTooltipPadding = 6;
constexpr double kTooltipGap = 10;  // between the point and the tooltip
constexpr double kEchoTextGap = 8;  // between the text and "Echo n"

} // namespace

FileChart::FileChart(ChartOptions options, const ChartTheme &theme, double height)
    : m_chart(std::move(options), theme)
{
    m_chart.setSize({kDefaultWidth, height});
}

void FileChart::showView(const ZoomModel &model)
{
    // Only the x range follows the model; the y range is left to the chart.
    m_chart.setXRange(model.viewMin(), model.viewMax());
}

void FileChart::showWhole()
{
    // bounds() is the subclass's, so this takes the widest range that chart allows.
    const ZoomBounds b = bounds();
    m_chart.setXRange(b.lo, b.hi);
}

std::pair<double, double> FileChart::selection(double fromPixel, double toPixel) const
{
    const QRectF plot = m_chart.plotArea();
    // A drag that runs past the plot's edge counts as that edge's value rather than a value
    // outside the data.
    const auto value = [&](double px) { return m_chart.pixelToX(std::clamp(px, plot.left(), plot.right())); };
    // minmax keeps the pair ascending when the drag goes leftwards.
    return std::minmax(value(fromPixel), value(toPixel));
}

void FileChart::paintSelection(QPainter &painter, double fromPixel, double toPixel) const
{
    const QRectF plot = m_chart.plotArea();
    // The same clamping and ordering as selection(), so the shade never spills outside the plot: a
    // drag from 500 to 100 shades 100 to 500.
    const auto [left, right] = std::minmax(std::clamp(fromPixel, plot.left(), plot.right()),
                                           std::clamp(toPixel, plot.left(), plot.right()));
    QColor shade = m_chart.theme().accent;
    shade.setAlphaF(kSelectionOpacity);
    painter.fillRect(QRectF(left, plot.top(), right - left, plot.height()), shade);
}

void FileChart::paintCursor(QPainter &painter, const ChartTooltip &tooltip) const
{
    const ChartTheme &theme = m_chart.theme();
    const QRectF plot = m_chart.plotArea();
    const QPointF point(m_chart.xToPixel(tooltip.at.x()), m_chart.yToPixel(tooltip.at.y()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(theme.textMuted, 1));
    // With antialiasing off, a 1-pixel line on a half-pixel centre fills exactly one column: 123.7
    // becomes 123.5 and covers column 123 instead of blurring over two.
    const double x = std::floor(point.x()) + 0.5;
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));

    painter.setFont(theme.font);
    const QFontMetricsF metrics(theme.font);
    const double textWidth = metrics.horizontalAdvance(tooltip.text);
    // Without echo text the box has no room for the gap; with it, the gap and the echo text's
    // width are added.
    const double echoWidth = tooltip.echoText.isEmpty() ? 0 : kEchoTextGap + metrics.horizontalAdvance(tooltip.echoText);
    const QSizeF box(textWidth + echoWidth + 2 * kTooltipPadding, metrics.height() + 2 * kTooltipPadding);
    const QSizeF room = m_chart.size();
    // Centred on the point, then clamped into the chart. For a 600 wide chart, a 100 wide box and
    // a point at x 20, the left edge is 20 - 50 = -30, so it becomes 0. The max(0, …) keeps
    // clamp's upper bound from falling below 0 when the box is wider than the chart.
    const double left = std::clamp(point.x() - box.width() / 2, 0.0, std::max(0.0, room.width() - box.width()));
    const double top = tooltip.below ? point.y() + kTooltipGap : point.y() - kTooltipGap - box.height();
    const QRectF rect(QPointF(left, std::clamp(top, 0.0, std::max(0.0, room.height() - box.height()))), box);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(theme.grid, 1));
    painter.setBrush(theme.surface);
    // Inset by half a pixel so the 1-pixel border lies on pixel centres.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QRectF text = rect.adjusted(kTooltipPadding, kTooltipPadding, -kTooltipPadding, -kTooltipPadding);
    painter.setPen(theme.text);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, tooltip.text);
    if (!tooltip.echoText.isEmpty()) {
        painter.setPen(tooltip.echoColor);
        // The echo text is right-aligned in the same rectangle as the left-aligned text, so the
        // box's added width leaves the gap between them.
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, tooltip.echoText);
    }
    painter.restore();
}

QString FileChart::numberedRangeLabel(double min, double max, qsizetype count)
{
    // The label shows the whole numbers inside the view: 2.2 to 7.8 reads from 3 to 7. The 1e-9
    // tolerance absorbs rounding, so a minimum of 3.0000000001 still reads as 3.
    return translate(QStringLiteral("bscan.shown"), {{QStringLiteral("from"), qint64(std::ceil(min - 1e-9))},
                                                     {QStringLiteral("to"), qint64(std::floor(max + 1e-9))},
                                                     {QStringLiteral("n"), qint64(count)}});
}

bool FileChart::nearTop(double y, double distance) const
{
    // The distance is in pixels down from the plot's top edge, since pixel y grows downwards.
    return m_chart.yToPixel(y) - m_chart.plotArea().top() < distance;
}
