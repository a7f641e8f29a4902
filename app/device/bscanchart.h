// SPDX-License-Identifier: MIT
#pragma once

#include "filechart.h"

struct BScan;

// One bar per measurement of a B-scan, hanging from the top like a section through the wall.
class BScanChart : public FileChart
{
public:
    static constexpr double kHeight = 360;

    BScanChart(const BScan &scan, const ChartTheme &theme);
    // Drawn for a scan with values.
    static bool shown(const BScan &scan);

    ZoomBounds bounds() const override;
    QString rangeLabel(double min, double max) const override;
    QString resetLabel() const override;
    QString hint(bool touch) const override;
    std::optional<ChartTooltip> hover(QPointF pixel) const override;

private:
    qsizetype m_count;
};
