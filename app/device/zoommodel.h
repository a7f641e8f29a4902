// SPDX-License-Identifier: MIT
#pragma once

#include "zoombounds.h"

#include <QObject>
#include <QPointF>
#include <functional>

// The visible x range of a file chart and the zoom and pan operations on it. The
// bounds come from the chart's function, evaluated on demand, so they follow the
// data shown; every range set goes through the range rule (`clamp`).
class ZoomModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double viewMin READ viewMin NOTIFY viewChanged)
    Q_PROPERTY(double viewMax READ viewMax NOTIFY viewChanged)
    Q_PROPERTY(double lo READ lo NOTIFY viewChanged)
    Q_PROPERTY(double span READ span NOTIFY viewChanged)
    Q_PROPERTY(double full READ full NOTIFY viewChanged)
    Q_PROPERTY(double offset READ offset NOTIFY viewChanged)
    Q_PROPERTY(double minSpan READ minSpan NOTIFY viewChanged)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY viewChanged)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY viewChanged)
    Q_PROPERTY(int step READ step NOTIFY viewChanged)
    Q_PROPERTY(double areaLeft READ areaLeft NOTIFY areaChanged)
    Q_PROPERTY(double areaWidth READ areaWidth NOTIFY areaChanged)

public:
    using BoundsFunction = std::function<ZoomBounds()>;
    struct Range
    {
        double min = 0;
        double max = 0;
    };

    explicit ZoomModel(BoundsFunction bounds = {}, QObject *parent = nullptr);

    // New bounds (another file): the view starts over at the whole range.
    void setBounds(BoundsFunction bounds);
    ZoomBounds bounds() const;

    double viewMin() const { return m_view.min; }
    double viewMax() const { return m_view.max; }
    Range view() const { return m_view; }
    double lo() const { return bounds().lo; }
    double span() const { return m_view.max - m_view.min; }
    double full() const;
    double offset() const;
    double minSpan() const;
    bool zoomed() const;
    bool canZoomIn() const;
    int step() const;
    double areaLeft() const { return m_areaLeft; }
    double areaWidth() const { return m_areaWidth; }

    // The range rule: a fit of the data is the whole range; other widths are kept
    // within [minSpan, full] around their centre, snapped and shifted inside the bounds.
    Range clamp(double a, double b) const;

    Q_INVOKABLE void set(double a, double b);
    Q_INVOKABLE void reset();
    // The anchor keeps its relative place in the view; without one, the centre.
    Q_INVOKABLE void zoomBy(double factor);
    Q_INVOKABLE void zoomBy(double factor, double anchor);
    // Slider step 0 (whole range) to 1000 (minSpan), on a logarithmic scale.
    Q_INVOKABLE void zoomTo(int step);
    Q_INVOKABLE void panBy(double delta);
    Q_INVOKABLE void centerAt(double x);
    // A wheel over the chart, with Qt's angle delta (positive: away from the user)
    // and the pointer's x in the container's pixels. False: the page should scroll.
    Q_INVOKABLE bool wheel(Qt::KeyboardModifiers modifiers, QPointF angleDelta, double pointerX);
    // The plot area in the container's pixels, measured by the chart.
    Q_INVOKABLE void setArea(double left, double width);
    // The x value under a container pixel column.
    double valueAt(double pointerX) const;

signals:
    void viewChanged();
    void areaChanged();

private:
    BoundsFunction m_bounds;
    Range m_view;
    double m_areaLeft = 0;
    double m_areaWidth = 0;
};
