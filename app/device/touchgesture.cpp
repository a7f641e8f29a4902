// SPDX-License-Identifier: MIT
#include "touchgesture.h"

#include "zoommodel.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace {

// Pixels a single finger must move along either axis before the gesture is decided as a pan or as
// ignored.
constexpr double kDecisionDistance = 8;
// A floor on the finger distance, so fingers that start almost together do not give a near-zero
// divisor and a wild scale.
constexpr double kLeastPinchDistance = 10;

double pinchDistance(QPointF a, QPointF b)
{
    return std::max(kLeastPinchDistance, QLineF(a, b).length());
}

} // namespace

TouchGesture::TouchGesture(ZoomModel &model, std::function<void()> onStart)
    : m_model(model)
    , m_onStart(std::move(onStart))
{
}

bool TouchGesture::update(const QList<QPointF> &points)
{
    // Lifting every finger returns to Idle, so the next touch is decided afresh.
    if (points.isEmpty())
        m_kind = Kind::Idle;
    else if (points.size() == 1)
        oneFinger(points.first());
    else
        twoFingers(points[0], points[1]);
    return m_kind == Kind::Pan || m_kind == Kind::Pinch;
}

void TouchGesture::oneFinger(QPointF point)
{
    switch (m_kind) {
    case Kind::Idle:
        m_kind = Kind::Pending;
        m_start = point;
        break;
    case Kind::Pending: {
        const QPointF moved = point - m_start;
        // While the finger stays inside the 8-pixel square nothing is decided, and update answers
        // false, so the page keeps the touch.
        if (std::abs(moved.x()) < kDecisionDistance && std::abs(moved.y()) < kDecisionDistance)
            break;
        // A pan needs mostly sideways motion and a zoomed view. Vertical motion, or any motion on
        // an unzoomed chart, becomes Ignored and is left to the page.
        if (std::abs(moved.x()) > std::abs(moved.y()) && m_model.zoomed()) {
            m_startLeft = m_model.viewMin();
            begin(Kind::Pan);
            // Re-entering in Pan applies the movement made so far, measured from touchdown rather
            // than from the moment of decision.
            oneFinger(point);
        } else {
            m_kind = Kind::Ignored;
        }
        break;
    }
    case Kind::Pan: {
        const double span = m_model.span();
        // Pixels are turned into axis units. With a span of 100 and an area 400 px wide, a 100 px
        // drag to the right moves the left edge back by 25, so the content follows the finger.
        const double left = m_startLeft - (point.x() - m_start.x()) / m_model.areaWidth() * span;
        m_model.set(left, left + span);
        break;
    }
    case Kind::Pinch:
        // One finger lifted: the other carries on as a pan while zoomed.
        if (m_model.zoomed())
            startPan(point);
        else
            m_kind = Kind::Ignored;
        break;
    case Kind::Ignored:
        break;
    }
}

void TouchGesture::startPan(QPointF point)
{
    m_start = point;
    m_startLeft = m_model.viewMin();
    m_kind = Kind::Pan;
}

void TouchGesture::twoFingers(QPointF first, QPointF second)
{
    const QPointF middle = (first + second) / 2;
    if (m_kind != Kind::Pinch) {
        // The first two-finger frame records the distance, the span and the value under the
        // midpoint, and changes nothing yet.
        m_startDistance = pinchDistance(first, second);
        m_startSpan = m_model.span();
        m_anchor = m_model.valueAt(middle.x());
        begin(Kind::Pinch);
        return;
    }
    // The span scales inversely with the finger distance: spreading from 100 px to 200 px halves
    // the starting span, within the model's limits.
    const double span = std::clamp(m_startSpan * m_startDistance / pinchDistance(first, second), m_model.minSpan(),
                                   m_model.full());
    const double width = m_model.areaWidth();
    // This keeps the anchored value under the fingers' midpoint. Before the area is measured, the
    // anchor is placed at the centre.
    const double place = width > 0 ? (middle.x() - m_model.areaLeft()) / width : 0.5;
    const double left = m_anchor - place * span;
    m_model.set(left, left + span);
}

void TouchGesture::begin(Kind kind)
{
    m_kind = kind;
    // An empty onStart is skipped.
    if (m_onStart)
        m_onStart();
}
