// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// What a chart allows along its x axis: the whole range, the narrowest view, the
// data extent a fit asks for, and an optional rule for the left edge of a view.
struct ZoomBounds
{
    double lo = 0;
    double hi = 1;
    double minSpan = 1;
    double autoLo = 0;
    double autoHi = 1;
    std::function<double(double)> snap;
};
