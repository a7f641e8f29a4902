// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

// The number rounded to the nearest int (halves away from zero); nothing when it
// is not finite or its rounding lies beyond int's range.
std::optional<int> roundedInt(double value);
