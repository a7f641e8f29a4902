// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

namespace report {

// The report's fonts, in pixel sizes (one pixel is one point on the report's pages),
// from the DejaVu files installed with the program's dependencies, so every glyph of
// the three languages is there and the PDF embeds them.
struct ReportFonts
{
    QFont body;
    QFont bold;
    QFont small;
    QFont smallBold;
    QFont heading;
    QFont title;
    QFont mono;
    QFont monoBold;

    static ReportFonts load();
};

} // namespace report
