// SPDX-License-Identifier: MIT
#pragma once

#include "chart.h"

#include <QList>
#include <optional>

// The recent readings of the live page: a line broken at every lift-off, a dot at
// every reading, and the tolerance band behind them when tolerance is on.
class LiveChart
{
public:
    static constexpr double kHeight = 220;

    // Raw limits (hundredths of a millimetre) of the tolerance band.
    struct Band
    {
        int min = 0;
        int max = 0;
    };

    // `history`: raw readings oldest first, nothing for a lift-off.
    LiveChart(const QList<std::optional<int>> &history, std::optional<Band> band, const ChartTheme &theme);
    // Drawn once the history holds more than one point.
    static bool shown(qsizetype historyLength);

    Chart &chart() { return m_chart; }
    const Chart &chart() const { return m_chart; }

private:
    static ChartOptions chartOptions(std::optional<Band> band, const ChartTheme &theme);

    Chart m_chart;
};
