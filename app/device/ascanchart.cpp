// SPDX-License-Identifier: MIT
#include "ascanchart.h"

#include "ascan.h"
#include "format.h"
#include "localization.h"
#include "measurementtables.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// Alpha of the accent-coloured fill under the signal curve.
constexpr double kFillOpacity = 0.16;
// The narrowest depth span a zoom may show is six half-wave widths but never under 0.5 mm; a
// half-wave of 0.05 mm gives 0.5, one of 0.2 mm gives 1.2.
constexpr double kLeastMinSpan = 0.5;
constexpr double kMinSpanHalfWaves = 6;
// Pen width of an echo bracket's bar; kBracketTick is the half-height in px of its end ticks.
constexpr double kBracketPen = 2.5;
constexpr double kBracketTick = 3.3;
constexpr double kMarkLine = 42;   // px below the plot top
constexpr double kMarkCircle = 26; // px below the plot top
// Radius in px of the numbered disc drawn for each mark.
constexpr double kMarkRadius = 7.5;
constexpr double kTooltipNearTop = 48;

// The theme's font at 11 px, for the mark numbers, distances and thickness label.
QFont smallFont(const QFont &base, int weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

// Static so the options can be built before the FileChart base runs; self is only captured here
// and is used when painting, once construction has finished.
ChartOptions AScanChart::chartOptions(const ChartTheme &theme, const AScanChart *self)
{
    ChartOptions options;
    // Axis titles are translated here, so they keep the language current when the chart is made.
    options.x.title = translate(QStringLiteral("ascan.depth")) + QStringLiteral(", ") + translate(QStringLiteral("unit.mm"));
    options.y.title = translate(QStringLiteral("ascan.level")) + QStringLiteral(", ") + translate(QStringLiteral("unit.db"));
    options.y.size = 44;
    options.y.spacing = 30;
    options.yRange = std::pair(0.0, ascan::kLevelTop);
    options.series.color = theme.accent;
    options.series.lineWidth = 1.5;
    options.series.fill = theme.accent;
    options.series.fill.setAlphaF(kFillOpacity);
    // The overlay reads the marks at each paint: marking redraws, it never rebuilds.
    options.after = [self](QPainter &painter, const Chart &) { self->paintOverlay(painter); };
    return options;
}

// The thickness is divided by 100 to give the millimetres the axis and its label use.
AScanChart::AScanChart(const AScan &scan, const ChartTheme &theme)
    : FileChart(chartOptions(theme, this), theme, kHeight)
    , m_echoes(ascan::echoes(scan))
    , m_halfWave(ascan::halfWaveWidth(scan))
    , m_range(ascan::depthRange(scan))
    , m_thickness(scan.thickness / 100.0)
    , m_thresholdLevel(thresholdLevel(scan.threshold))
{
    QList<double> xs;
    QList<double> ys;
    // The curve covers depths 0 to m_range; its points are split into the x and y lists setData
    // takes, then showWhole shows the full range.
    for (const QPointF &sample : ascan::signalCurve(m_echoes, m_halfWave, 0, m_range)) {
        xs.append(sample.x());
        ys.append(sample.y());
    }
    chart().setData(std::move(xs), std::move(ys));
    showWhole();
}

bool AScanChart::shown(const AScan &scan)
{
    // A scan with no points gets no chart.
    return !scan.points.isEmpty();
}

ZoomBounds AScanChart::bounds() const
{
    // Depths run from 0 to m_range, with the minimum span described at kLeastMinSpan.
    return {0, m_range, std::max(kMinSpanHalfWaves * m_halfWave, kLeastMinSpan), 0, m_range, {}};
}

QString AScanChart::rangeLabel(double min, double max) const
{
    return translate(QStringLiteral("ascan.shown"),
                     {{QStringLiteral("from"), formatFixed(min, 2)}, {QStringLiteral("to"), formatFixed(max, 2)}});
}

QString AScanChart::resetLabel() const
{
    return translate(QStringLiteral("bscan.zoomReset"));
}

QString AScanChart::hint(bool touch) const
{
    return translate(touch ? QStringLiteral("ascan.hint.touch") : QStringLiteral("ascan.hint"));
}

std::optional<qsizetype> AScanChart::pick(QPointF pixel) const
{
    const Chart &c = chart();
    const QRectF plot = c.plotArea();
    // Units per pixel for the current view; a view of 0–20 mm over 400 px gives 0.05 mm per pixel,
    // so the pick radius widens as the user zooms out.
    const double mmPerPixel = (c.xMax() - c.xMin()) / plot.width();
    const double dbPerPixel = (c.yMax() - c.yMin()) / plot.height();
    // The level is passed only when the pointer is inside the plot; outside it the echo is picked
    // by depth alone.
    const std::optional<double> level = plot.contains(pixel) ? std::optional(c.pixelToY(pixel.y())) : std::nullopt;
    return ascan::pickEcho(m_echoes, c.pixelToX(pixel.x()), level, ascan::pickRadius(m_halfWave, mmPerPixel),
                           mmPerPixel, dbPerPixel);
}

bool AScanChart::click(QPointF press, QPointF release)
{
    const QPointF moved = release - press;
    // A press and release more than kClickTolerance px apart is a drag and toggles nothing.
    if (std::hypot(moved.x(), moved.y()) > ascan::kClickTolerance)
        return false;
    const std::optional<qsizetype> picked = pick(release);
    if (!picked)
        return false;
    // Only the marks change; the overlay reads them at the next paint, so true tells the caller to
    // repaint.
    m_marks.toggle(m_echoes[*picked]);
    return true;
}

bool AScanChart::markHalfWave(int index)
{
    // index counts from 1 over the echoes in depth order; a sorted copy is used because pick()
    // returns indices into m_echoes, which must keep its order.
    if (index < 1 || index > m_echoes.size())
        return false;
    // stable_sort keeps echoes of equal depth in their original order.
    QList<Echo> byDepth = m_echoes;
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const Echo &a, const Echo &b) { return a.x < b.x; });
    m_marks.mark(byDepth[index - 1]);
    return true;
}

QList<int> AScanChart::echoNumbers() const
{
    QList<int> numbers;
    for (const Echo &echo : m_echoes) {
        // Only numbered echoes (marker above 0), each number once, in ascending order.
        if (echo.marker > 0 && !numbers.contains(echo.marker))
            numbers.append(echo.marker);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::optional<ChartTooltip> AScanChart::hover(QPointF pixel) const
{
    const std::optional<qsizetype> picked = pick(pixel);
    if (!picked)
        return std::nullopt;
    const Echo &echo = m_echoes[*picked];
    // The tooltip sits at the echo's depth and level and carries its mark text; echo fields are
    // added only for a numbered echo.
    ChartTooltip tooltip{{echo.x, echo.level}, HalfWaveMarks::markText(echo), {}, {}, nearTop(echo.level, kTooltipNearTop)};
    if (echo.marker > 0) {
        tooltip.echoText = translate(QStringLiteral("ascan.echo"), {{QStringLiteral("n"), echo.marker}});
        tooltip.echoColor = ascan::echoColor(echo.marker);
    }
    return tooltip;
}

void AScanChart::paintOverlay(QPainter &painter) const
{
    // save/restore keeps the overlay's pens, brushes, fonts and antialiasing from leaking into
    // later painting; later parts draw over earlier ones, so the thickness marker comes last.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintThreshold(painter);
    paintBrackets(painter);
    paintMarks(painter);
    paintThickness(painter);
    painter.restore();
}

void AScanChart::paintThreshold(QPainter &painter) const
{
    const Chart &c = chart();
    const QRectF plot = c.plotArea();
    QPen pen(c.theme().danger, 1);
    pen.setDashPattern({6, 4});
    painter.setPen(pen);
    // Flooring and adding 0.5 centres the 1 px line on a pixel row so it stays sharp under
    // antialiasing.
    const double y = std::floor(c.yToPixel(m_thresholdLevel)) + 0.5;
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
}

void AScanChart::paintBrackets(QPainter &painter) const
{
    const Chart &c = chart();
    for (const Echo &echo : m_echoes) {
        if (echo.marker < 1)
            continue;
        // The bracket is computed from the echo, the half-wave, the full range and the visible
        // depth span.
        const EchoBracket bracket = ascan::echoBracket(echo, m_halfWave, m_range, c.xMax() - c.xMin());
        const double left = c.xToPixel(bracket.x - bracket.width / 2);
        const double right = c.xToPixel(bracket.x + bracket.width / 2);
        const double y = c.yToPixel(bracket.level);
        // FlatCap keeps the bar's ends exactly at left and right, where the end ticks stand.
        painter.setPen(QPen(ascan::echoColor(echo.marker), kBracketPen, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(left, y), QPointF(right, y));
        painter.drawLine(QPointF(left, y - kBracketTick), QPointF(left, y + kBracketTick));
        painter.drawLine(QPointF(right, y - kBracketTick), QPointF(right, y + kBracketTick));
    }
}

void AScanChart::paintMarks(QPainter &painter) const
{
    const Chart &c = chart();
    const ChartTheme &theme = c.theme();
    const double top = c.plotArea().top();
    const QList<Echo> &marks = m_marks.marks();
    const QFont font = smallFont(theme.font);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    QPen dashed(theme.text, 1);
    dashed.setDashPattern({3, 3});
    // Marks are drawn in list order: a dashed drop from the mark line to the echo, a solid link to
    // the next mark with its distance, and a disc numbered k + 1.
    for (qsizetype k = 0; k < marks.size(); ++k) {
        const double x = c.xToPixel(marks[k].x);
        painter.setPen(dashed);
        painter.drawLine(QPointF(x, top + kMarkLine), QPointF(x, c.yToPixel(marks[k].level)));
        if (k + 1 < marks.size()) {
            const double next = c.xToPixel(marks[k + 1].x);
            painter.setPen(QPen(theme.text, 1));
            painter.drawLine(QPointF(x, top + kMarkLine), QPointF(next, top + kMarkLine));
            // The distance is the next mark's depth minus this one's; marks at 3.20 and 5.45 mm
            // read "2.25" in English and "2,25" otherwise.
            const QString distance = formatFixed(marks[k + 1].x - marks[k].x, 2);
            // The label is drawn only when the link is wider than the text plus 8 px, so short
            // links stay unlabelled.
            if (next - x > metrics.horizontalAdvance(distance) + 8)
                painter.drawText(QRectF(x, top + kMarkLine - 2 - metrics.height(), next - x, metrics.height()),
                                 Qt::AlignHCenter | Qt::AlignBottom, distance);
        }
        const QPointF centre(x, top + kMarkCircle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.text);
        painter.drawEllipse(centre, kMarkRadius, kMarkRadius);
        // The number is drawn in the surface colour over the text-coloured disc so it contrasts
        // with the disc.
        painter.setPen(theme.surface);
        painter.drawText(QRectF(centre.x() - kMarkRadius, centre.y() - kMarkRadius, 2 * kMarkRadius, 2 * kMarkRadius),
                         Qt::AlignCenter, QString::number(k + 1));
    }
}

void AScanChart::paintThickness(QPainter &painter) const
{
    const Chart &c = chart();
    const QRectF plot = c.plotArea();
    const double x = c.xToPixel(m_thickness);
    // Nothing is drawn without a thickness, or when the marker lies more than its 6 px half-width
    // outside the plot.
    if (m_thickness <= 0 || x < plot.left() - 6 || x > plot.right() + 6)
        return;
    const double top = plot.top();
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.theme().ok);
    // A downward triangle 12 px wide hangs from the plot top at the thickness depth.
    painter.drawPolygon(QPolygonF{QPointF(x - 6, top + 1), QPointF(x + 6, top + 1), QPointF(x, top + 10)});
    const QFont font = smallFont(c.theme().font, QFont::DemiBold);
    const QString text = formatFixed(m_thickness, 2) + QLatin1Char(' ') + translate(QStringLiteral("unit.mm"));
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    // The label goes right of the marker when it fits inside the plot, else left; with x = 390, a
    // width of 40 and the plot's right edge at 420, 439 exceeds 420, so left is 341.
    const double left = x + 9 + width <= plot.right() ? x + 9 : x - 9 - width;
    painter.setFont(font);
    painter.setPen(c.theme().text);
    // A 20 px box from top − 4 centres the text vertically on top + 6, beside the triangle.
    painter.drawText(QRectF(left, top + 6 - 10, width + 1, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
}
