// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>

// The colours and the font every chart draws with, taken from the program's palette.
struct ChartTheme
{
    QColor text;      // foreground: marks, numbers in the plot
    QColor textMuted; // axis labels and titles
    QColor grid;      // grid lines and ticks, 1 px
    QColor accent;
    QColor danger;
    QColor ok;
    QColor warn;
    QColor surface;
    QFont font; // 12 px in the interface's family

    static ChartTheme of(bool dark);
};
