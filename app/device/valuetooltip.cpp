// SPDX-License-Identifier: MIT
#include "valuetooltip.h"

#include "format.h"
#include "localization.h"

#include <cmath>

// NaN marks a missing reading and shows the translated placeholder instead of digits. Any other
// value gets two decimals and the translated unit.
QString numberedValueText(qint64 number, double mm)
{
    const QString value = std::isnan(mm) ? translate(QStringLiteral("bscan.noValue"))
                                         : formatFixed(mm, 2) + QLatin1Char(' ') + translate(QStringLiteral("unit.mm"));
    return QStringLiteral("№ %1 · %2").arg(number).arg(value);
}
