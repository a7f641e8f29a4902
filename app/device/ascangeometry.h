// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <optional>

struct AScan;

// One peak of an A-scan on the chart: depth in mm, level in dB, 0 or the echo number.
struct Echo
{
    double x = 0;
    double level = 0;
    int marker = 0;

    friend bool operator==(const Echo &, const Echo &) = default;
};

// A bracket under an echo's peak: centre and width in mm, level in dB.
struct EchoBracket
{
    double x = 0;
    double width = 0;
    double level = 0;
};

namespace ascan {

inline constexpr double kProbeFrequency = 5;      // MHz, assumed
inline constexpr double kDefaultVelocity = 5930;  // m/s, when the scan stores none
inline constexpr double kLevelTop = 64;           // dB, top of the fixed level scale
inline constexpr int kSignalIntervals = 32;       // samples per half-wave
inline constexpr double kClickTolerance = 4;      // px of pointer movement for a click
inline constexpr double kPickPixels = 8;          // least pick radius in px

QList<Echo> echoes(const AScan &scan);
// The depth half a period covers in pulse-echo, in mm (velocity in m/s, frequency in MHz).
double halfWaveWidth(double velocity, double frequency = kProbeFrequency);
// The scan's half-wave width, at the default velocity when it stores 0.
double halfWaveWidth(const AScan &scan);
// The depth range H: the deepest of thickness and echoes plus 8 % and a half-wave, at least 1 mm.
double depthRange(const AScan &scan);
// The level of one echo's half-wave at depth x: a cosine lobe w wide, 0 outside it.
double halfWaveShape(const Echo &echo, double width, double x);
// The synthetic signal, sampled only around the echoes and at both ends of [from, to].
QList<QPointF> signalCurve(const QList<Echo> &echoes, double width, double from, double to,
                           int intervals = kSignalIntervals);
// The bracket widens on screen more slowly than the zoom.
EchoBracket echoBracket(const Echo &echo, double width, double fullRange, double visibleSpan, double drop = 4);
// How far from the pointer an echo may be picked, in mm.
double pickRadius(double width, double mmPerPixel);
// The echo under the pointer (index into `echoes`): a pointer below a peak counts as on
// it; on a tie the higher level wins. `level` is absent outside the plot.
std::optional<qsizetype> pickEcho(const QList<Echo> &echoes, double x, std::optional<double> level, double radius,
                                  double mmPerPixel, double dbPerPixel);
// Echo n ≥ 1 in one of five colours, cycling.
QColor echoColor(int n);

} // namespace ascan
