// SPDX-License-Identifier: MIT
#include "filechartitem.h"

#include "apperror.h"
#include "ascanchart.h"
#include "localization.h"
#include "makefilechart.h"
#include "pointschart.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>

// The zoom model reads its bounds through chartBounds, so they follow whichever chart is current.
// The touch gesture calls back to hide the tooltip.
FileChartItem::FileChartItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_zoom(chartBounds())
    , m_gesture(m_zoom, [this] { hideTooltip(); })
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    setAntialiasing(true);
    // Every change of the zoom view redraws the chart and moves the cursor.
    connect(&m_zoom, &ZoomModel::viewChanged, this, &FileChartItem::showView);
    // Axis titles and labels are made with the chart.
    connect(&Localization::instance(), &Localization::localeChanged, this, [this] { rebuild(true); });
}

FileChartItem::~FileChartItem() = default;

void FileChartItem::setKind(const QString &kind)
{
    // An unchanged value returns early, so no rebuild runs and the zoom is not reset.
    if (kind == m_kind)
        return;
    m_kind = kind;
    emit kindChanged();
    rebuild(false);
}

void FileChartItem::setBytes(const QByteArray &bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    emit bytesChanged();
    rebuild(false);
}

void FileChartItem::setPoints(PointsTable *points)
{
    if (points == m_points)
        return;
    // Disconnecting the old table stops its fileChanged signal from rebuilding this item after the
    // table has been replaced.
    if (m_points)
        disconnect(m_points, nullptr, this, nullptr);
    m_points = points;
    if (points)
        connect(points, &PointsTable::fileChanged, this, [this] { rebuild(false); });
    emit pointsChanged();
    rebuild(false);
}

void FileChartItem::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
    // Only the colours change, so the same data keeps its view and marks.
    rebuild(true);
}

void FileChartItem::setTouch(bool touch)
{
    if (touch == m_touch)
        return;
    m_touch = touch;
    emit touchChanged();
    // Only the hint depends on touch, so the chart is not rebuilt.
    emit textsChanged();
}

// sameData means the chart is rebuilt from the same data, for a theme or language change. Then the
// A-scan marks and the zoom view survive. New data resets the zoom bounds instead. The press and
// tap are dropped because their pixels belong to the replaced chart.
void FileChartItem::rebuild(bool sameData)
{
    std::unique_ptr<FileChart> next;
    try {
        next = makeChart();
    } catch (const AppError &) {
        // Nothing to draw: the file view shows its own text instead.
    }
    // The marks are copied before m_chart is replaced, because the old A-scan owns them.
    const HalfWaveMarks marks = sameData && ascan() ? ascan()->marks() : HalfWaveMarks();
    m_chart = std::move(next);
    m_press.reset();
    m_tap.reset();
    if (AScanChart *scan = ascan())
        scan->marks() = marks;
    if (m_chart) {
        setFillColor(m_chart->chart().theme().surface);
        setImplicitHeight(m_chart->chart().size().height());
    } else {
        setImplicitHeight(0);
    }
    // The chart is sized first, so that the zoom area matches the new plot before the view is
    // applied.
    fitChart();
    if (sameData)
        showView();
    else
        m_zoom.setBounds(chartBounds());
    emit chartChanged();
    emit marksChanged();
}

std::unique_ptr<FileChart> FileChartItem::makeChart() const
{
    const ChartTheme theme = ChartTheme::of(m_dark);
    // A points table takes precedence over kind and bytes. An empty table gives no chart.
    if (!m_points)
        return makeFileChart(m_kind, m_bytes, theme);
    return m_points->count() > 0 ? std::make_unique<PointsChart>(m_points->thicknesses(), theme) : nullptr;
}

ZoomModel::BoundsFunction FileChartItem::chartBounds()
{
    // The lambda runs at every call, so it never keeps bounds from an earlier chart. With no chart
    // it answers default bounds.
    return [this] { return m_chart ? m_chart->bounds() : ZoomBounds{}; };
}

void FileChartItem::fitChart()
{
    if (!m_chart)
        return;
    m_chart->chart().setSize(size());
    const QRectF plot = m_chart->chart().plotArea();
    // The zoom maps pixels to x using the plot's left edge and width. Both must follow every
    // resize.
    m_zoom.setArea(plot.left(), plot.width());
    update();
}

void FileChartItem::showView()
{
    if (m_chart)
        m_chart->showView(m_zoom);
    // Pointing again at the last pointer position makes the tooltip follow the new view.
    if (m_pointer)
        pointAt(*m_pointer);
    emit textsChanged();
    update();
}

AScanChart *FileChartItem::ascan() const
{
    // The result is null for any chart other than an A-scan, so the mark functions then do
    // nothing.
    return dynamic_cast<AScanChart *>(m_chart.get());
}

QString FileChartItem::rangeLabel() const
{
    return m_chart ? m_chart->rangeLabel(m_zoom.viewMin(), m_zoom.viewMax()) : QString();
}

QString FileChartItem::resetLabel() const
{
    return m_chart ? m_chart->resetLabel() : QString();
}

QString FileChartItem::hint() const
{
    return m_chart ? m_chart->hint(m_touch) : QString();
}

QString FileChartItem::tooltip() const
{
    if (!m_tooltip)
        return {};
    // The echo text, when there is one, follows the value text after a space.
    return m_tooltip->echoText.isEmpty() ? m_tooltip->text : m_tooltip->text + QLatin1Char(' ') + m_tooltip->echoText;
}

QVariantList FileChartItem::marks() const
{
    const AScanChart *scan = ascan();
    if (!scan)
        return {};
    QVariantList out;
    int number = 0;
    // Marks are numbered from 1 in the order the A-scan lists them.
    for (const Echo &echo : scan->marks().marks()) {
        out.append(QVariantMap{{QStringLiteral("number"), ++number},
                               {QStringLiteral("depth"), echo.x},
                               {QStringLiteral("level"), echo.level},
                               {QStringLiteral("text"), HalfWaveMarks::markText(echo)}});
    }
    return out;
}

QVariantList FileChartItem::distances() const
{
    const AScanChart *scan = ascan();
    if (!scan)
        return {};
    QVariantList out;
    for (const HalfWaveMarks::Distance &distance : scan->marks().distances()) {
        out.append(QVariantMap{{QStringLiteral("from"), distance.from},
                               {QStringLiteral("to"), distance.to},
                               {QStringLiteral("mm"), distance.mm},
                               {QStringLiteral("text"), HalfWaveMarks::distanceText(distance)}});
    }
    return out;
}

QVariantList FileChartItem::echoLegend() const
{
    const AScanChart *scan = ascan();
    if (!scan)
        return {};
    QVariantList out;
    for (const int number : scan->echoNumbers()) {
        out.append(QVariantMap{{QStringLiteral("number"), number},
                               {QStringLiteral("color"), ascan::echoColor(number)},
                               {QStringLiteral("text"), translate(QStringLiteral("ascan.echo"), {{QStringLiteral("n"), number}})}});
    }
    return out;
}

QString FileChartItem::halfWaveText() const
{
    const AScanChart *scan = ascan();
    return scan ? HalfWaveMarks::halfWaveText(scan->halfWave()) : QString();
}

void FileChartItem::unmark(int number)
{
    if (AScanChart *scan = ascan()) {
        scan->marks().remove(number);
        emit marksChanged();
        update();
    }
}

void FileChartItem::clearMarks()
{
    if (AScanChart *scan = ascan()) {
        scan->marks().clear();
        emit marksChanged();
        update();
    }
}

bool FileChartItem::markHalfWave(int index)
{
    AScanChart *scan = ascan();
    if (!scan || !scan->markHalfWave(index))
        return false;
    emit marksChanged();
    update();
    return true;
}

QByteArray FileChartItem::toPng() const
{
    // Empty but not null: a null array reaches QML as an unusable ArrayBuffer.
    if (!m_chart)
        return QByteArray("");
    // The image uses the window's device pixel ratio, or 1 when the item is in no window.
    return m_chart->chart().toPng(window() ? window()->effectiveDevicePixelRatio() : 1);
}

void FileChartItem::paint(QPainter *painter)
{
    if (!m_chart)
        return;
    m_chart->chart().paint(*painter);
    // While a drag is wider than the click tolerance, the selection band is drawn instead of the
    // cursor.
    if (selecting())
        m_chart->paintSelection(*painter, m_press->x(), m_dragX);
    else if (m_tooltip)
        m_chart->paintCursor(*painter, *m_tooltip);
}

void FileChartItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Moves alone do not change the plot, so only a size change refits the chart.
    if (newGeometry.size() != oldGeometry.size())
        fitChart();
}

void FileChartItem::pointAt(QPointF pixel)
{
    m_pointer = pixel;
    const QString before = tooltip();
    // A tooltip appears only inside the plot area. tooltipChanged fires only when the text
    // differs, but the item always repaints because the cursor may move while its text stays the
    // same.
    m_tooltip = m_chart && m_chart->chart().plotArea().contains(pixel) ? m_chart->hover(pixel) : std::nullopt;
    if (tooltip() != before)
        emit tooltipChanged();
    update();
}

void FileChartItem::hideTooltip()
{
    // The pointer is cleared even without a tooltip, so a later showView does not bring the
    // tooltip back.
    m_pointer.reset();
    if (!m_tooltip)
        return;
    m_tooltip.reset();
    emit tooltipChanged();
    update();
}

void FileChartItem::hoverEnterEvent(QHoverEvent *event)
{
    hoverMoveEvent(event);
}

void FileChartItem::hoverMoveEvent(QHoverEvent *event)
{
    // A finger also moves the window's hover point; while one is down, touchEvent
    // places the cursor, or hides it in a gesture.
    if (m_gesture.kind() == TouchGesture::Kind::Idle)
        pointAt(event->position());
}

void FileChartItem::hoverLeaveEvent(QHoverEvent *)
{
    if (m_gesture.kind() == TouchGesture::Kind::Idle)
        hideTooltip();
}

void FileChartItem::mousePressEvent(QMouseEvent *event)
{
    if (!m_chart) {
        // Ignoring the press lets it go on to the items beneath the chart.
        event->ignore();
        return;
    }
    m_press = event->position();
    m_dragX = event->position().x();
    pointAt(event->position());
}

void FileChartItem::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_press)
        return;
    m_dragX = event->position().x();
    pointAt(event->position());
}

void FileChartItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_press)
        return;
    m_dragX = event->position().x();
    const bool selected = selecting();
    const QPointF press = *m_press;
    // m_press is cleared before the update, so the repaint draws no selection.
    m_press.reset();
    if (selected) {
        // A drag zooms to the chart's selection range. A short press counts as a click at its
        // press and release points.
        const auto [from, to] = m_chart->selection(press.x(), m_dragX);
        m_zoom.set(from, to);
    } else {
        click(press, event->position());
    }
    update();
}

void FileChartItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_chart) {
        event->ignore();
        return;
    }
    // The release that follows is no click of its own.
    m_press.reset();
    // A double-click returns the view to its automatic range.
    const ZoomBounds bounds = m_zoom.bounds();
    m_zoom.set(bounds.autoLo, bounds.autoHi);
}

void FileChartItem::mouseUngrabEvent()
{
    m_press.reset();
    update();
}

void FileChartItem::wheelEvent(QWheelEvent *event)
{
    // An unhandled wheel goes on to the page, which scrolls.
    event->setAccepted(m_chart && m_zoom.wheel(event->modifiers(), event->angleDelta(), event->position().x()));
}

void FileChartItem::touchEvent(QTouchEvent *event)
{
    if (!m_chart) {
        event->ignore();
        return;
    }
    QList<QPointF> down;
    // Only the fingers still down count. A lift therefore leaves an empty list.
    for (const QEventPoint &point : event->points()) {
        if (point.state() != QEventPoint::Released)
            down.append(point.position());
    }
    const TouchGesture::Kind before = m_gesture.kind();
    const bool handled = m_gesture.update(down);
    // Held while panning or pinching; otherwise the page may take the touch to scroll.
    setKeepTouchGrab(handled);
    // A tap starts only when the touch begins with exactly one finger.
    if (event->type() == QEvent::TouchBegin && down.size() == 1)
        m_tap = down.first();
    if (down.size() == 1 && !handled)
        pointAt(down.first()); // a finger shows the value under it
    if (down.isEmpty()) {
        // The click fires only if the gesture was still Pending before this update, so a pan or
        // pinch never places a mark. It runs from the tap's start to the point just lifted.
        if (m_tap && before == TouchGesture::Kind::Pending)
            click(*m_tap, event->points().first().position());
        m_tap.reset();
    }
}

void FileChartItem::touchUngrabEvent()
{
    // An empty list ends any pan or pinch in progress.
    m_gesture.update({});
    m_tap.reset();
}

void FileChartItem::click(QPointF press, QPointF release)
{
    AScanChart *scan = ascan();
    if (scan && scan->click(press, release)) {
        emit marksChanged();
        update();
    }
}

bool FileChartItem::selecting() const
{
    // A press counts as a selection only after it moves more than kClickTolerance pixels
    // horizontally.
    return m_press && std::abs(m_dragX - m_press->x()) > ascan::kClickTolerance;
}
