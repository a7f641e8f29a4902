// SPDX-License-Identifier: MIT
#pragma once

#include <charconv>
#include <cmath>
#include <cstring>

// Room for any double in its shortest round-trip form.
inline constexpr int kNumberTextMax = 32;

// Writes the shortest decimal text that reads back to `value` ("NaN",
// "Infinity", "-Infinity" for the non-finite ones); returns the end.
inline char *writeNumberText(char *out, double value)
{
    if (std::isfinite(value))
        return std::to_chars(out, out + kNumberTextMax, value).ptr;
    const char *text = std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}
