// SPDX-License-Identifier: MIT
#pragma once

#include "filechart.h"

#include <QList>

struct PointsFile;

// Thickness by record number; a record without a value is a gap in the line.
class PointsChart : public FileChart
{
public:
    static constexpr double kHeight = 150;
    static constexpr int kMostDots = 200;

    // Each record's thickness in hundredths of a millimetre, 0 for none.
    PointsChart(const QList<int> &thicknesses, const ChartTheme &theme);
    PointsChart(const PointsFile &file, const ChartTheme &theme);
    // Drawn for a file of more than one record.
    static bool shown(const PointsFile &file);

    ZoomBounds bounds() const override;
    QString rangeLabel(double min, double max) const override;
    QString resetLabel() const override;
    QString hint(bool touch) const override;
    std::optional<ChartTooltip> hover(QPointF pixel) const override;

private:
    qsizetype m_count;
};
