// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// True when `version` is `minimum` or newer, comparing the dot-separated numbers
// from the left, a missing part counting as 0 ("2.4.0" and "2.10" are at least
// "2.4"). A part that is not a number makes the answer false where it is reached.
bool versionAtLeast(const QString &version, const QString &minimum);
