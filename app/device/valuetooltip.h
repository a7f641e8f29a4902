// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// "№ 12 · 10.05 mm", or "№ 12 · no reading" for a measurement without a value (NaN).
QString numberedValueText(qint64 number, double mm);
