// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// The program's two colour palettes as 0xRRGGBB values: the shell's theme and the
// charts (drawn on screen or into a PNG without a window) read the same colours.
struct Palette
{
    quint32 bg;
    quint32 surface;
    quint32 surface2;
    quint32 border;
    quint32 text;
    quint32 textMuted;
    quint32 accent;
    quint32 accentSoft;
    quint32 accentContrast;
    quint32 ok;
    quint32 warn;
    quint32 danger;
    quint32 dangerSoft;

    static const Palette &of(bool dark)
    {
        static constexpr Palette lightPalette{0xf2f5f3, 0xffffff, 0xebf0ed, 0xd3dcd6, 0x1c2420, 0x5c6b63, 0x197619,
                                       0xe2f1e3, 0xffffff, 0x1a7f37, 0xb26b00, 0xcf222e, 0xfde8ea};
        static constexpr Palette darkPalette{0x0e1210, 0x151a17, 0x1d231f, 0x2b332e, 0xe4ebe6, 0x97a69d, 0x4cb85a,
                                      0x183020, 0x0b120e, 0x3fb950, 0xd29922, 0xf85149, 0x3a1c1f};
        return dark ? darkPalette : lightPalette;
    }
};
