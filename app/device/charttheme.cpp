// SPDX-License-Identifier: MIT
#include "charttheme.h"

#include "palette.h"

ChartTheme ChartTheme::of(bool dark)
{
    const Palette &p = Palette::of(dark);
    const auto colour = [](quint32 rgb) { return QColor(QRgb(rgb)); };
    QFont font;
    font.setPixelSize(12);
    // The braced values follow ChartTheme's field order, so the palette's border becomes grid;
    // reordering either side silently swaps colours.
    return {colour(p.text), colour(p.textMuted), colour(p.border), colour(p.accent), colour(p.danger),
            colour(p.ok),   colour(p.warn),      colour(p.surface), font};
}
