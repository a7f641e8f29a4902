// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

// What the cursor shows over a chart: the point it snapped to (in values) and the text.
struct ChartTooltip
{
    QPointF at;
    QString text;
    QString echoText; // A-scan: "Echo n" in the echo's colour, after the text
    QColor echoColor;
    bool below = false; // the point is too near the top for the tooltip above it
};
