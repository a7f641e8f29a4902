// SPDX-License-Identifier: MIT
#include "zoommodel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRelativeEpsilon = 1e-9;
// 1.25 and 0.8 are reciprocals, so one notch out and one notch in give back the same span, unless
// clamping intervened.
constexpr double kZoomOutStep = 1.25;
constexpr double kZoomInStep = 0.8;
// Resolution of the slider scale used by step and zoomTo.
constexpr int kSliderSteps = 1000;

} // namespace

ZoomModel::ZoomModel(BoundsFunction bounds, QObject *parent)
    : QObject(parent)
{
    // The constructor goes through setBounds, so the first view is already clamped. Its
    // viewChanged is emitted before anything can be connected.
    setBounds(std::move(bounds));
}

void ZoomModel::setBounds(BoundsFunction bounds)
{
    m_bounds = std::move(bounds);
    const ZoomBounds b = this->bounds();
    // The whole range also passes through clamp, so snap and the fit rule apply to it as well.
    m_view = clamp(b.lo, b.hi);
    emit viewChanged();
}

ZoomBounds ZoomModel::bounds() const
{
    // Without a bounds function, the defaults apply: 0 to 1, with minSpan 1.
    return m_bounds ? m_bounds() : ZoomBounds{};
}

double ZoomModel::full() const
{
    const ZoomBounds b = bounds();
    return b.hi - b.lo;
}

double ZoomModel::offset() const
{
    const ZoomBounds b = bounds();
    const double whole = b.hi - b.lo;
    // Left edge as a fraction of the whole range: a view of 25..75 within 0..100 gives 0.25. An
    // empty range gives 0.
    return whole > 0 ? (m_view.min - b.lo) / whole : 0;
}

double ZoomModel::minSpan() const
{
    // Capped by full, so a range narrower than the configured minSpan can still be shown whole.
    return std::min(bounds().minSpan, full());
}

bool ZoomModel::zoomed() const
{
    return span() < full() * (1 - kRelativeEpsilon);
}

bool ZoomModel::canZoomIn() const
{
    return span() > minSpan() * (1 + kRelativeEpsilon);
}

int ZoomModel::step() const
{
    const double whole = full();
    const double narrowest = minSpan();
    // Returns 0 when no zoom is possible or the view is empty, which also avoids dividing by
    // log(1).
    if (whole <= narrowest || span() <= 0)
        return 0;
    // With whole 1000, narrowest 10 and span 100, this gives 1000·log 10 / log 100 = 500.
    return int(std::lround(kSliderSteps * std::log(whole / span()) / std::log(whole / narrowest)));
}

ZoomModel::Range ZoomModel::clamp(double a, double b) const
{
    const ZoomBounds bo = bounds();
    const double whole = bo.hi - bo.lo;
    // The tolerance grows with the size of autoHi and never falls below 1e-9 absolute.
    const double tolerance = kRelativeEpsilon * std::max(1.0, std::abs(bo.autoHi));
    // A request matching the auto extent counts as a fit and shows the whole range, even where
    // autoLo..autoHi is narrower.
    const bool fit = std::abs(a - bo.autoLo) <= tolerance && std::abs(b - bo.autoHi) <= tolerance;
    const double width = fit ? whole : std::min(std::max(b - a, std::min(bo.minSpan, whole)), whole);
    // The width is kept around the requested centre. For example, asking for 40..42 with minSpan
    // 10 gives a left edge of 36, so the view is 36..46.
    double left = (a + b) / 2 - width / 2;
    // Snap sees the centred left edge before it is pushed inside the bounds, so the following line
    // can still move it off the snapped value.
    if (bo.snap)
        left = bo.snap(left);
    // hi - width is the largest allowed left edge. When the width equals the whole range, both
    // bounds agree on lo.
    left = std::min(std::max(left, bo.lo), bo.hi - width);
    return {left, left + width};
}

void ZoomModel::set(double a, double b)
{
    const Range next = clamp(a, b);
    // The exact comparison means a request that clamps to the current view emits nothing.
    if (next.min == m_view.min && next.max == m_view.max)
        return;
    m_view = next;
    emit viewChanged();
}

void ZoomModel::reset()
{
    const ZoomBounds b = bounds();
    set(b.lo, b.hi);
}

void ZoomModel::zoomBy(double factor)
{
    zoomBy(factor, (m_view.min + m_view.max) / 2);
}

void ZoomModel::zoomBy(double factor, double anchor)
{
    const double current = span();
    const double next = std::clamp(factor * current, minSpan(), full());
    // The anchor's fraction across the view. An empty view treats the anchor as the middle.
    const double place = current > 0 ? (anchor - m_view.min) / current : 0.5;
    // With a view of 0..100, anchor 25 and factor 0.8: next is 80, place 0.25, left 5, so the view
    // becomes 5..85 and the anchor stays a quarter in.
    const double left = anchor - place * next;
    set(left, left + next);
}

void ZoomModel::zoomTo(int step)
{
    const double whole = full();
    const double narrowest = minSpan();
    // Nothing to do when the range cannot be narrowed, which also keeps the power below well
    // defined.
    if (whole <= narrowest)
        return;
    // whole·(narrowest/whole)^(step/1000): step 0 gives the whole range, 1000 gives the narrowest,
    // and 500 gives their geometric mean.
    const double next = whole * std::pow(narrowest / whole, double(step) / kSliderSteps);
    const double centre = (m_view.min + m_view.max) / 2;
    set(centre - next / 2, centre + next / 2);
}

void ZoomModel::panBy(double delta)
{
    set(m_view.min + delta, m_view.max + delta);
}

void ZoomModel::centerAt(double x)
{
    // Goes through panBy, so near the bounds clamping can stop the centre short of x.
    panBy(x - (m_view.min + m_view.max) / 2);
}

bool ZoomModel::wheel(Qt::KeyboardModifiers modifiers, QPointF angleDelta, double pointerX)
{
    // In page terms a wheel turned down (toward the user) scrolls by a positive delta.
    const double down = -angleDelta.y();
    // The horizontal delta is flipped the same way, so a positive value means rightward.
    const double right = -angleDelta.x();
    if (modifiers & Qt::ControlModifier) { // Qt reports the Command key as Control
        // Control zooms even when the chart is not zoomed. The pointer's value is the anchor, so
        // it stays under the pointer.
        zoomBy(down > 0 ? kZoomOutStep : kZoomInStep, valueAt(pointerX));
        return true;
    }
    // With the view unzoomed, or the area not yet measured, a plain wheel belongs to the page.
    if (!zoomed() || m_areaWidth <= 0)
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    // Without Shift, a wheel that is mostly vertical scrolls the page.
    if (!shift && std::abs(right) <= std::abs(down))
        return false;
    // Some platforms turn a vertical wheel with Shift into a horizontal one.
    const double delta = shift && down != 0 ? down : right;
    // The same pixel-to-axis rule as a drag: a delta of 120 over a 600 px area pans by a fifth of
    // the span.
    panBy(delta / m_areaWidth * span());
    return true;
}

void ZoomModel::setArea(double left, double width)
{
    // Unchanged measurements emit nothing.
    if (left == m_areaLeft && width == m_areaWidth)
        return;
    m_areaLeft = left;
    m_areaWidth = width;
    emit areaChanged();
}

double ZoomModel::valueAt(double pointerX) const
{
    if (m_areaWidth <= 0)
        return (m_view.min + m_view.max) / 2;
    return m_view.min + (pointerX - m_areaLeft) / m_areaWidth * span();
}
