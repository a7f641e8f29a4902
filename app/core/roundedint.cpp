// SPDX-License-Identifier: MIT
#include "roundedint.h"

#include <cmath>
#include <limits>

std::optional<int> roundedInt(double value)
{
    const double rounded = std::round(value);
    // The range is checked after rounding, so 2147483647.4 fits while 2147483647.5 rounds to
    // 2147483648 and gives nothing.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<int>::min()
        || rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(rounded);
}
