// SPDX-License-Identifier: MIT
#pragma once

#include "pageflow.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace report {

// Colours of the report's marks, the same in print as on screen.
namespace colours {
inline const QColor pass{0x2e, 0x7d, 0x32};
inline const QColor fail{0xc6, 0x28, 0x28};
inline const QColor neutral{0x61, 0x61, 0x61};
inline const QColor muted{0x5f, 0x63, 0x68};
inline const QColor rule{0xc4, 0xc7, 0xcc};
inline const QColor headerFill{0xec, 0xef, 0xf1};
inline const QColor failRow{0xfd, 0xe0, 0xe0};
inline const QColor flagRow{0xff, 0xf3, 0xcd};
} // namespace colours

// The report's building blocks, laid out on the flow top to bottom; each measures
// itself the same way whether the flow draws or only counts pages.
class Blocks
{
public:
    using Pairs = QList<std::pair<QString, QString>>;

    explicit Blocks(PageFlow &flow)
        : m_flow(flow)
    {
    }

    const ReportFonts &fonts() const { return m_flow.fonts(); }
    void gap(double height) { m_flow.advance(height); }
    // Wrapped text over the flow's width.
    void paragraph(const QString &text, const QFont &font, const QColor &colour = Qt::black);
    // A section's heading, kept on a page with `keepWith` points of what follows.
    void heading(const QString &text, double keepWith = 60);
    // Label and value rows, the values wrapped in their column, in `valueFont` when
    // given (else bold).
    void keyValues(const Pairs &rows, const QFont *valueFont = nullptr);
    // A filled box with its text in white, and `caption` after it.
    void badge(const QString &text, const QColor &colour, const QString &caption = {});

    // Height of `text` wrapped at `width`.
    static double textHeight(const QString &text, const QFont &font, double width);

private:
    PageFlow &m_flow;
};

// A table whose header is drawn again at the top of every page it runs onto.
class TableWriter
{
public:
    struct Column
    {
        QString title;
        double width; // share of the flow's width; the shares add up to 1
        Qt::Alignment align = Qt::AlignLeft;
    };
    static constexpr double kRowHeight = 12;

    TableWriter(PageFlow &flow, QList<Column> columns);
    void header();
    // One row of single-line cells (elided), on `fill` when given.
    void row(const QStringList &cells, const std::optional<QColor> &fill = std::nullopt, bool bold = false);

private:
    void cells(const QStringList &texts, const QFont &font, double height);

    PageFlow &m_flow;
    QList<Column> m_columns;
};

} // namespace report
