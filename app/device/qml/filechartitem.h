// SPDX-License-Identifier: MIT
#pragma once

#include "filechart.h"
#include "pointstable.h"
#include "touchgesture.h"
#include "zoommodel.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class AScanChart;

// The chart of one measurement file on screen: builds the file's chart from its bytes
// and kind, keeps its zoom, and turns pointer, wheel and touch input into the zoom
// model's operations, the cursor's tooltip and the A-scan's marks.
class FileChartItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FileChartView)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    // The file's bytes ("data" is every item's list of children).
    Q_PROPERTY(QByteArray bytes READ bytes WRITE setBytes NOTIFY bytesChanged)
    // A points file's table, drawn from its rows in place of the bytes: no copy of the
    // file and no second parse of it.
    Q_PROPERTY(PointsTable *points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(bool touch READ touch WRITE setTouch NOTIFY touchChanged)
    Q_PROPERTY(ZoomModel *zoom READ zoom CONSTANT)
    Q_PROPERTY(bool shown READ shown NOTIFY chartChanged)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY textsChanged)
    Q_PROPERTY(QString resetLabel READ resetLabel NOTIFY textsChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY textsChanged)
    // The cursor's tooltip text; empty while none shows.
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY tooltipChanged)
    // A-scan: [{number, depth, level, text}] in depth order, numbered from 1.
    Q_PROPERTY(QVariantList marks READ marks NOTIFY marksChanged)
    // A-scan: [{from, to, mm, text}], neighbours and, with three or more, first to last.
    Q_PROPERTY(QVariantList distances READ distances NOTIFY marksChanged)
    // A-scan: [{number, color, text}] for each echo number present, ascending, in the
    // colour its bracket is drawn in.
    Q_PROPERTY(QVariantList echoLegend READ echoLegend NOTIFY chartChanged)
    // A-scan: the half-wave width the chart assumes, as the legend states it.
    Q_PROPERTY(QString halfWaveText READ halfWaveText NOTIFY chartChanged)

public:
    explicit FileChartItem(QQuickItem *parent = nullptr);
    ~FileChartItem() override;

    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    QByteArray bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);
    PointsTable *points() const { return m_points; }
    void setPoints(PointsTable *points);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool touch() const { return m_touch; }
    void setTouch(bool touch);
    ZoomModel *zoom() { return &m_zoom; }
    bool shown() const { return m_chart != nullptr; }
    QString rangeLabel() const;
    QString resetLabel() const;
    QString hint() const;
    QString tooltip() const;
    QVariantList marks() const;
    QVariantList distances() const;
    QVariantList echoLegend() const;
    QString halfWaveText() const;

    // Mark `number` (1-based, as in `marks`).
    Q_INVOKABLE void unmark(int number);
    Q_INVOKABLE void clearMarks();
    // Marks peak `index` (1-based, counted from the shallowest) as a click on it would;
    // false when the chart has no such peak.
    Q_INVOKABLE bool markHalfWave(int index);
    // The chart as a PNG image at the screen's pixel ratio, without the cursor;
    // empty when nothing is drawn.
    Q_INVOKABLE QByteArray toPng() const;

    void paint(QPainter *painter) override;

signals:
    void kindChanged();
    void bytesChanged();
    void pointsChanged();
    void darkChanged();
    void touchChanged();
    void chartChanged();
    void textsChanged();
    void tooltipChanged();
    void marksChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void wheelEvent(QWheelEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;

private:
    // New data starts unzoomed and unmarked; a new theme or language keeps both.
    void rebuild(bool sameData);
    std::unique_ptr<FileChart> makeChart() const;
    ZoomModel::BoundsFunction chartBounds();
    void fitChart();
    void showView();
    AScanChart *ascan() const;
    void pointAt(QPointF pixel);
    void hideTooltip();
    void click(QPointF press, QPointF release);
    bool selecting() const;

    QString m_kind;
    QByteArray m_bytes;
    QPointer<PointsTable> m_points;
    bool m_dark = false;
    bool m_touch = false;
    std::unique_ptr<FileChart> m_chart;
    ZoomModel m_zoom;
    TouchGesture m_gesture;
    std::optional<ChartTooltip> m_tooltip;
    std::optional<QPointF> m_pointer; // last pointer over the chart
    std::optional<QPointF> m_press; // primary button down here
    double m_dragX = 0;
    std::optional<QPointF> m_tap; // where a one-finger touch began
};
