// SPDX-License-Identifier: MIT
#include "reportchart.h"

#include "apperror.h"
#include "ascanchart.h"
#include "makefilechart.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace report {

namespace {

ChartTheme reportTheme(const QFont &font)
{
    // The program's chart theme from ChartTheme::of(false), with the report's font put in so chart
    // labels match the report's text.
    ChartTheme theme = ChartTheme::of(false);
    theme.font = font;
    return theme;
}

// The limits drawn as lines, in millimetres.
QList<double> limitLevels(const Limits &limits)
{
    QList<double> levels;
    // Only set limits become levels, each converted from hundredths to millimetres: 250 becomes
    // 2.5.
    for (const std::optional<int> &limit : {limits.nominal, limits.minimum, limits.toleranceMin, limits.toleranceMax}) {
        if (limit)
            levels.append(*limit / 100.0);
    }
    return levels;
}

} // namespace

ReportChart::ReportChart(const ReportSource &source, const FileAnalysis &file, const ReportTexts &texts, const QFont &font)
    : m_source(source)
    , m_file(file)
    , m_texts(texts)
{
    // When makeFileChart throws AppError, m_chart stays null: shown() is then false and notes()
    // returns the one "no chart" line.
    try {
        m_chart = makeFileChart(source.section, source.bytes, reportTheme(font));
    } catch (const AppError &) {
        return; // nothing to draw: the report says so instead
    }
    // A null chart without an exception is turned into the not-a-measurement error, which leaves
    // this constructor.
    if (!m_chart)
        throw AppError(LocalizedText{QStringLiteral("report.err.notMeasurement"), {{QStringLiteral("file"), source.name}}});
    // On a points file the limit levels are handed to setYIncluded before painting, so the lines
    // drawn by paintLimits have y values to map to.
    if (source.section == QLatin1String("metr"))
        m_chart->chart().setYIncluded(limitLevels(file.limits));
    // Only an A-scan chart takes marks; each of the source's marks is passed to markHalfWave in
    // turn.
    if (auto *ascan = dynamic_cast<AScanChart *>(m_chart.get())) {
        for (const int mark : source.marks)
            ascan->markHalfWave(mark);
    }
}

QStringList ReportChart::notes() const
{
    QStringList notes;
    if (!m_chart) {
        notes.append(m_texts.t(QStringLiteral("report.chart.none")));
        return notes;
    }
    const Limits &limits = m_file.limits;
    // The legend line counts the nominal too, unlike Limits::any(), since the nominal is drawn as
    // a line.
    if (m_source.section == QLatin1String("metr") && (limits.nominal || limits.minimum || limits.toleranceMin || limits.toleranceMax))
        notes.append(m_texts.t(QStringLiteral("report.chart.limitsLegend")));
    if (m_file.minimum && m_source.section != QLatin1String("a")) {
        notes.append(m_texts.t(QStringLiteral("report.chart.minimum"),
                               {{QStringLiteral("value"), m_texts.mm(m_file.minimum->thickness)},
                                {QStringLiteral("n"), m_file.minimum->number}}));
    }
    if (const auto *ascan = dynamic_cast<const AScanChart *>(m_chart.get())) {
        QStringList distances;
        // Each distance reads as "from→to: value mm", with the value in two decimals.
        for (const HalfWaveMarks::Distance &d : ascan->marks().distances())
            distances.append(QStringLiteral("%1→%2: %3 %4").arg(d.from).arg(d.to).arg(m_texts.fixed(d.mm, 2), m_texts.t(QStringLiteral("unit.mm"))));
        notes.append(distances.isEmpty() ? m_texts.t(QStringLiteral("report.chart.noMarks"))
                                         : m_texts.t(QStringLiteral("report.chart.marks"), {{QStringLiteral("list"), distances.join(QStringLiteral("; "))}}));
    }
    return notes;
}

void ReportChart::paint(QPainter &painter, const QRectF &rect) const
{
    if (!m_chart)
        return;
    // Called on every paint, before sizing, so the whole series is fitted to the given rectangle.
    m_chart->showWhole();
    m_chart->chart().setSize(rect.size());
    // Saved and restored around the translation and clip so the caller's painter is left as it
    // was.
    painter.save();
    painter.translate(rect.topLeft());
    m_chart->chart().paint(painter);
    // Clipped to the plot area so limit lines and the minimum's marker stay inside the axes.
    painter.setClipRect(m_chart->chart().plotArea());
    if (m_source.section == QLatin1String("metr"))
        paintLimits(painter);
    if (m_source.section != QLatin1String("a"))
        paintMinimum(painter);
    painter.restore();
}

void ReportChart::paintLimits(QPainter &painter) const
{
    const Limits &limits = m_file.limits;
    // The minimum is drawn last so its solid red line lies on top where levels meet.
    if (limits.toleranceMin)
        paintLevel(painter, *limits.toleranceMin, QColor(0xe0, 0x8a, 0x00), Qt::DashLine);
    if (limits.toleranceMax)
        paintLevel(painter, *limits.toleranceMax, QColor(0xe0, 0x8a, 0x00), Qt::DashLine);
    if (limits.nominal)
        paintLevel(painter, *limits.nominal, QColor(0x2e, 0x7d, 0x32), Qt::DotLine);
    if (limits.minimum)
        paintLevel(painter, *limits.minimum, QColor(0xc6, 0x28, 0x28), Qt::SolidLine);
}

void ReportChart::paintLevel(QPainter &painter, int hundredths, const QColor &colour, Qt::PenStyle style) const
{
    const Chart &chart = m_chart->chart();
    const QRectF plot = chart.plotArea();
    // Limits are in hundredths and the chart's y in millimetres: 250 maps as 2.5.
    const double y = chart.yToPixel(hundredths / 100.0);
    painter.setPen(QPen(colour, 1.2, style));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
}

void ReportChart::paintMinimum(QPainter &painter) const
{
    if (!m_file.minimum)
        return;
    // The series' own first lowest point: its x is the chart's, whatever the record's number.
    const Chart &chart = m_chart->chart();
    const QList<double> &ys = chart.ys();
    // NaN gaps are skipped; the strict comparison keeps the first of equal lowest values.
    qsizetype lowest = -1;
    for (qsizetype i = 0; i < ys.size(); ++i) {
        if (!std::isnan(ys[i]) && (lowest < 0 || ys[i] < ys[lowest]))
            lowest = i;
    }
    // An empty or all-NaN series leaves nothing to mark.
    if (lowest < 0)
        return;
    // A triangle 10 points wide and 9 tall, its apex on the lowest point and its base below it.
    const QPointF at(chart.xToPixel(chart.xAt(lowest)), chart.yToPixel(ys[lowest]));
    QPainterPath triangle;
    triangle.moveTo(at);
    triangle.lineTo(at + QPointF(-5, 9));
    triangle.lineTo(at + QPointF(5, 9));
    triangle.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc6, 0x28, 0x28));
    painter.drawPath(triangle);
    painter.setBrush(Qt::NoBrush);
}

} // namespace report
