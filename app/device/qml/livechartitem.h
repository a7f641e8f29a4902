// SPDX-License-Identifier: MIT
#pragma once

#include "livechart.h"

#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

// The live page's chart of recent readings. Changes only mark it stale; the chart is
// built again when the next frame paints it, so a burst of readings costs one paint.
class LiveChartItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LiveChartView)
    // Raw readings (hundredths of a millimetre) oldest first; null for a lift-off.
    Q_PROPERTY(QVariantList history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(bool toleranceEnabled READ toleranceEnabled WRITE setToleranceEnabled NOTIFY toleranceChanged)
    Q_PROPERTY(int toleranceMin READ toleranceMin WRITE setToleranceMin NOTIFY toleranceChanged)
    Q_PROPERTY(int toleranceMax READ toleranceMax WRITE setToleranceMax NOTIFY toleranceChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    // The history holds enough to draw.
    Q_PROPERTY(bool shown READ shown NOTIFY historyChanged)

public:
    explicit LiveChartItem(QQuickItem *parent = nullptr);
    ~LiveChartItem() override;

    QVariantList history() const { return m_history; }
    void setHistory(const QVariantList &history);
    bool toleranceEnabled() const { return m_toleranceEnabled; }
    void setToleranceEnabled(bool enabled);
    int toleranceMin() const { return m_toleranceMin; }
    void setToleranceMin(int min);
    int toleranceMax() const { return m_toleranceMax; }
    void setToleranceMax(int max);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool shown() const { return LiveChart::shown(m_history.size()); }

    void paint(QPainter *painter) override;

signals:
    void historyChanged();
    void toleranceChanged();
    void darkChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void stale();
    std::unique_ptr<LiveChart> build() const;

    QVariantList m_history;
    bool m_toleranceEnabled = false;
    int m_toleranceMin = 0;
    int m_toleranceMax = 0;
    bool m_dark = false;
    std::unique_ptr<LiveChart> m_chart; // built at paint time; none while stale
};
