// SPDX-License-Identifier: MIT
#include "livechartitem.h"

#include "localization.h"

#include <QPainter>

LiveChartItem::LiveChartItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setImplicitHeight(LiveChart::kHeight);
    setAntialiasing(true);
    // The background takes the theme's surface colour from the start, so the item is filled
    // correctly even while no chart has been built or none is shown; setDark updates it the same
    // way.
    setFillColor(ChartTheme::of(m_dark).surface);
    // Value labels follow the language's decimal sign.
    connect(&Localization::instance(), &Localization::localeChanged, this, &LiveChartItem::stale);
}

LiveChartItem::~LiveChartItem() = default;

void LiveChartItem::setHistory(const QVariantList &history)
{
    // An identical list coming back from QML returns here, so it neither signals nor throws away
    // the cached chart.
    if (history == m_history)
        return;
    m_history = history;
    emit historyChanged();
    stale();
}

void LiveChartItem::setToleranceEnabled(bool enabled)
{
    if (enabled == m_toleranceEnabled)
        return;
    m_toleranceEnabled = enabled;
    emit toleranceChanged();
    stale();
}

void LiveChartItem::setToleranceMin(int min)
{
    if (min == m_toleranceMin)
        return;
    m_toleranceMin = min;
    emit toleranceChanged();
    // The band reaches the chart only while tolerance is enabled, so moving a limit while it is
    // disabled changes nothing drawn and keeps the cached chart.
    if (m_toleranceEnabled)
        stale();
}

void LiveChartItem::setToleranceMax(int max)
{
    if (max == m_toleranceMax)
        return;
    m_toleranceMax = max;
    emit toleranceChanged();
    if (m_toleranceEnabled)
        stale();
}

void LiveChartItem::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
    setFillColor(ChartTheme::of(m_dark).surface);
    stale();
}

void LiveChartItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A resize is passed to the cached chart instead of marking it stale; a chart built later
    // takes size() in build().
    if (m_chart)
        m_chart->chart().setSize(newGeometry.size());
}

void LiveChartItem::stale()
{
    // Dropping the chart is the whole invalidation: the next paint() rebuilds it from the current
    // properties, and update() schedules that paint.
    m_chart.reset();
    update();
}

std::unique_ptr<LiveChart> LiveChartItem::build() const
{
    QList<std::optional<int>> readings;
    readings.reserve(m_history.size());
    for (const QVariant &reading : m_history)
        readings.append(reading.isNull() ? std::nullopt : std::optional(reading.toInt()));
    const std::optional<LiveChart::Band> band =
        m_toleranceEnabled ? std::optional(LiveChart::Band{m_toleranceMin, m_toleranceMax}) : std::nullopt;
    auto chart = std::make_unique<LiveChart>(readings, band, ChartTheme::of(m_dark));
    chart->chart().setSize(size());
    return chart;
}

void LiveChartItem::paint(QPainter *painter)
{
    // While the history is too short to draw, only the fill colour shows and no chart is built.
    if (!shown())
        return;
    if (!m_chart)
        m_chart = build();
    m_chart->chart().paint(*painter);
}
