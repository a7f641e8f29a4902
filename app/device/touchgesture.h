// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QPointF>
#include <functional>

class ZoomModel;

// Touch on a file chart: one finger pans a zoomed view once it has moved mostly
// sideways, two fingers pinch; anything else is left to the page, which scrolls.
class TouchGesture
{
public:
    enum class Kind { Idle, Pending, Pan, Pinch, Ignored };

    // `onStart` runs when a pan or a pinch begins (the charts hide their tooltip).
    TouchGesture(ZoomModel &model, std::function<void()> onStart = {});

    // The points now down, in the container's pixels, in the order they touched.
    // Answers whether the chart handles the touch (else the page may scroll).
    bool update(const QList<QPointF> &points);
    Kind kind() const { return m_kind; }

private:
    void oneFinger(QPointF point);
    void twoFingers(QPointF first, QPointF second);
    void startPan(QPointF point);
    void begin(Kind kind);

    ZoomModel &m_model;
    std::function<void()> m_onStart;
    Kind m_kind = Kind::Idle;
    QPointF m_start;
    double m_startLeft = 0;
    double m_startDistance = 0;
    double m_startSpan = 0;
    double m_anchor = 0;
};
