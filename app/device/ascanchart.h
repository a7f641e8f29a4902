// SPDX-License-Identifier: MIT
#pragma once

#include "ascangeometry.h"
#include "filechart.h"
#include "halfwavemarks.h"

struct AScan;

// The signal of one A-scan drawn from its echoes, with the threshold, echo brackets,
// the thickness and the half-waves the user marked drawn over it.
class AScanChart : public FileChart
{
public:
    static constexpr double kHeight = 360;

    AScanChart(const AScan &scan, const ChartTheme &theme);
    // Drawn for a scan with points.
    static bool shown(const AScan &scan);

    ZoomBounds bounds() const override;
    QString rangeLabel(double min, double max) const override;
    QString resetLabel() const override;
    QString hint(bool touch) const override;
    std::optional<ChartTooltip> hover(QPointF pixel) const override;

    double halfWave() const { return m_halfWave; }
    const QList<Echo> &echoes() const { return m_echoes; }
    // The echo under a pixel of the chart, if any.
    std::optional<qsizetype> pick(QPointF pixel) const;
    // A press and release that moved no more than the click tolerance toggle the mark
    // of the echo picked; answers whether a mark changed.
    bool click(QPointF press, QPointF release);
    // Marks peak `index` (1-based, counted from the shallowest) unless it is marked;
    // answers false when the scan has no such peak.
    bool markHalfWave(int index);
    // The echo numbers present, ascending, each once.
    QList<int> echoNumbers() const;
    HalfWaveMarks &marks() { return m_marks; }
    const HalfWaveMarks &marks() const { return m_marks; }

private:
    static ChartOptions chartOptions(const ChartTheme &theme, const AScanChart *self);
    void paintOverlay(QPainter &painter) const;
    void paintThreshold(QPainter &painter) const;
    void paintBrackets(QPainter &painter) const;
    void paintMarks(QPainter &painter) const;
    void paintThickness(QPainter &painter) const;

    QList<Echo> m_echoes;
    double m_halfWave;
    double m_range;
    double m_thickness; // mm; 0 without one
    double m_thresholdLevel;
    HalfWaveMarks m_marks;
};
