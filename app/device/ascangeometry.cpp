// SPDX-License-Identifier: MIT
#include "ascangeometry.h"

#include "ascan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ascan {

namespace {

constexpr double kHeadroom = 1.08;
constexpr double kLeastRange = 1;
constexpr double kBracketHalfWaves = 6.5;
constexpr double kBracketExponent = 0.4;
constexpr double kSameSample = 1e-9;

} // namespace

QList<Echo> echoes(const AScan &scan)
{
    QList<Echo> out;
    out.reserve(scan.points.size());
    for (const AScanPoint &point : scan.points)
        out.append({double(point.thickness) / 100, double(point.level), point.marker});
    return out;
}

double halfWaveWidth(double velocity, double frequency)
{
    // Pulse-echo travel doubles the path, so half a period covers velocity / (4 · f). Metres per
    // second over MHz gives micrometres, hence the division by 1000. At 5930 m/s and 5 MHz this is
    // 5930 / 20 / 1000 = 0.2965 mm.
    return velocity / (4 * frequency) / 1000;
}

double halfWaveWidth(const AScan &scan)
{
    // A stored speed of 0 or less falls back to the default velocity, and the frequency is always
    // the assumed probe frequency.
    return halfWaveWidth(scan.speed > 0 ? scan.speed : kDefaultVelocity);
}

double depthRange(const AScan &scan)
{
    // Example: a thickness of 1000 and a deepest point of 1200 give 12 mm, so the range is 12 ×
    // 1.08 + 0.2965 ≈ 13.26 mm.
    double deepest = scan.thickness / 100.0;
    for (const AScanPoint &point : scan.points)
        deepest = std::max(deepest, point.thickness / 100.0);
    return std::max(kLeastRange, deepest * kHeadroom + halfWaveWidth(scan));
}

double halfWaveShape(const Echo &echo, double width, double x)
{
    const double distance = std::abs(x - echo.x);
    // The cosine falls from the full level at the peak to exactly 0 half a width away, so the lobe
    // meets the zero line without a step.
    if (distance > width / 2)
        return 0;
    return echo.level * std::cos(std::numbers::pi * distance / width);
}

QList<QPointF> signalCurve(const QList<Echo> &echoes, double width, double from, double to, int intervals)
{
    // Both ends are always sampled, so the curve spans [from, to] even where no echo lies; between
    // lobes the straight segment stays at level 0.
    QList<double> positions{from, to};
    positions.reserve(2 + echoes.size() * (intervals + 1));
    // Each lobe gets intervals + 1 evenly spaced samples from edge to edge; with 32 intervals and
    // a 0.2965 mm width they lie about 0.0093 mm apart.
    for (const Echo &echo : echoes) {
        for (int k = 0; k <= intervals; ++k)
            positions.append(echo.x - width / 2 + width * k / intervals);
    }
    std::sort(positions.begin(), positions.end());

    QList<QPointF> curve;
    curve.reserve(positions.size());
    for (const double x : positions) {
        // Samples outside the span are dropped. Overlapping lobes yield near-equal positions that
        // would add zero-length steps, so any position within kSameSample of the last kept one is
        // skipped.
        if (x < from || x > to || (!curve.isEmpty() && x - curve.last().x() < kSameSample))
            continue;
        double level = 0;
        // Where echoes overlap, the higher lobe wins rather than the levels adding up.
        for (const Echo &echo : echoes)
            level = std::max(level, halfWaveShape(echo, width, x));
        curve.append({x, level});
    }
    return curve;
}

EchoBracket echoBracket(const Echo &echo, double width, double fullRange, double visibleSpan, double drop)
{
    // On screen the bracket spans bracket / visibleSpan of the plot, that is 6.5 · width /
    // fullRange · zoom^0.4, so it grows with the 0.4th power of the zoom and never drops below two
    // half-waves. Example: width 0.3 and full range 13 at no zoom give 1.95 mm.
    const double zoom = std::max(1.0, fullRange / visibleSpan);
    const double bracket = std::max(2 * width, kBracketHalfWaves * width / fullRange * std::pow(zoom, kBracketExponent)
                                                   * visibleSpan);
    return {echo.x, bracket, std::max(0.0, echo.level - drop)};
}

double pickRadius(double width, double mmPerPixel)
{
    return std::max(width / 2, kPickPixels * mmPerPixel);
}

std::optional<qsizetype> pickEcho(const QList<Echo> &echoes, double x, std::optional<double> level, double radius,
                                  double mmPerPixel, double dbPerPixel)
{
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (qsizetype i = 0; i < echoes.size(); ++i) {
        const Echo &echo = echoes[i];
        // Only echoes within the radius in depth are candidates; the distance between them is then
        // measured in pixels.
        if (std::abs(echo.x - x) > radius)
            continue;
        const double dx = (echo.x - x) / mmPerPixel;
        // A pointer above the peak adds the vertical pixel gap; at or below the peak the gap
        // counts as 0, so anywhere under the lobe hits it.
        const double dy = level ? std::max(0.0, *level - echo.level) / dbPerPixel : 0;
        const double distance = std::hypot(dx, dy);
        const bool tie = best && std::abs(distance - bestDistance) <= 1e-9;
        // Distances equal to within 1e-9 go to the higher level; equal levels keep the earlier
        // index.
        if (!best || (tie ? echo.level > echoes[*best].level : distance < bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QColor echoColor(int n)
{
    static const QRgb colours[] = {0xe8590c, 0x9c36b5, 0x1971c2, 0xc2255c, 0xf59f00};
    // Numbers below 1 take the first colour, and 6 wraps to the colour of 1.
    return QColor(colours[(std::max(n, 1) - 1) % 5]);
}

} // namespace ascan
