// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

// Tick steps and positions of a chart axis.
namespace axis {

// Whole-number steps for axes of numbered measurements.
extern const QList<double> kWholeSteps;

// The smallest of 1, 2, 2.5, 5 × 10^k (at least `leastStep`) that keeps ticks `spacing` px apart.
double niceStep(double range, double pixels, double spacing, double leastStep = 0);
// The first of `steps` that keeps ticks `spacing` px apart, else the largest.
double stepFrom(const QList<double> &steps, double range, double pixels, double spacing);
// The multiples of `step` within [min, max].
QList<double> ticks(double min, double max, double step);
// The decimals every multiple of `step` needs: 0 for 5, 1 for 2.5 or 0.5, 2 for 0.25.
int decimalsForStep(double step);

} // namespace axis
