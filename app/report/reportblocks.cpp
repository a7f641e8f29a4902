// SPDX-License-Identifier: MIT
#include "reportblocks.h"

#include <QFontMetricsF>
#include <QPainter>

namespace report {

namespace {

// Space left below each paragraph and each key/value row, added to the measured height when the
// flow advances.
constexpr double kLinePadding = 2;
// Fixed width of the label column in keyValues; the value column takes the rest of the flow's
// width, and labels wrap 6 points narrower so they never run into their values.
constexpr double kLabelWidth = 150;
// Inset on both sides of a table cell: a cell 40 points wide draws its text in 34.
constexpr double kCellPadding = 3;
// Shared by measuring and drawing, so a height measured with these flags is the height the drawn
// text takes.
constexpr int kWrap = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

} // namespace

double Blocks::textHeight(const QString &text, const QFont &font, double width)
{
    // The 1e6-tall rectangle leaves only the width to constrain wrapping, so the height returned
    // is that of every wrapped line.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), kWrap, text).height();
}

void Blocks::paragraph(const QString &text, const QFont &font, const QColor &colour)
{
    // The height is measured before ensure so the flow can make room first, and the same height is
    // advanced whether or not anything is drawn, so a counting pass and a drawing pass lay the
    // page out alike.
    const double height = textHeight(text, font, m_flow.width());
    m_flow.ensure(height);
    // The painter is null when the flow only counts pages; the block still advances by its full
    // height below.
    if (QPainter *p = m_flow.painter()) {
        p->setFont(font);
        p->setPen(colour);
        p->drawText(QRectF(m_flow.left(), m_flow.y(), m_flow.width(), height), kWrap, text);
    }
    m_flow.advance(height + kLinePadding);
}

void Blocks::heading(const QString &text, double keepWith)
{
    const QFont &font = m_flow.fonts().heading;
    // The extra 4 points leave room under the text for the rule drawn at y + height.
    const double height = textHeight(text, font, m_flow.width()) + 4;
    // Room is asked for the heading together with `keepWith` points of what follows, so a heading
    // is not left alone at a page's foot: a 20-point heading with the default 60 needs 80 points.
    m_flow.ensure(height + keepWith);
    // The 8-point space above a heading is skipped at the top of a page so a page never opens with
    // blank space.
    if (!m_flow.atTop())
        m_flow.advance(8);
    if (QPainter *p = m_flow.painter()) {
        p->setFont(font);
        p->setPen(Qt::black);
        p->drawText(QRectF(m_flow.left(), m_flow.y(), m_flow.width(), height), kWrap, text);
        p->setPen(colours::rule);
        p->drawLine(QPointF(m_flow.left(), m_flow.y() + height), QPointF(m_flow.left() + m_flow.width(), m_flow.y() + height));
    }
    m_flow.advance(height + 5);
}

void Blocks::keyValues(const Pairs &rows, const QFont *valueFont)
{
    const ReportFonts &fonts = m_flow.fonts();
    const QFont &valuesFont = valueFont ? *valueFont : fonts.bold;
    const double labelWidth = kLabelWidth;
    const double valueWidth = m_flow.width() - labelWidth;
    for (const auto &[label, value] : rows) {
        // A row is as tall as the taller of its wrapped label and value; each row makes room on
        // its own, so a block may split between rows but never inside one.
        const double height = std::max(textHeight(label, fonts.body, labelWidth - 6), textHeight(value, valuesFont, valueWidth));
        m_flow.ensure(height);
        if (QPainter *p = m_flow.painter()) {
            p->setPen(colours::muted);
            p->setFont(fonts.body);
            p->drawText(QRectF(m_flow.left(), m_flow.y(), labelWidth - 6, height), kWrap, label);
            p->setPen(Qt::black);
            p->setFont(valuesFont);
            p->drawText(QRectF(m_flow.left() + labelWidth, m_flow.y(), valueWidth, height), kWrap, value);
        }
        m_flow.advance(height + kLinePadding);
    }
}

void Blocks::badge(const QString &text, const QColor &colour, const QString &caption)
{
    const QFont &font = m_flow.fonts().heading;
    const QFontMetricsF metrics(font);
    // Four points of padding above and below the text, ten on each side of it.
    const double height = metrics.height() + 8;
    const double width = metrics.horizontalAdvance(text) + 20;
    m_flow.ensure(height);
    if (QPainter *p = m_flow.painter()) {
        const QRectF box(m_flow.left(), m_flow.y(), width, height);
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        p->drawRoundedRect(box, 4, 4);
        p->setBrush(Qt::NoBrush);
        p->setFont(font);
        p->setPen(Qt::white);
        p->drawText(box, Qt::AlignCenter, text);
        if (!caption.isEmpty()) {
            p->setFont(m_flow.fonts().body);
            p->setPen(Qt::black);
            // The caption takes the rest of the line after a 10-point gap, on one line, elided to
            // that width and centred on the box's height.
            const QRectF rest(box.right() + 10, box.top(), m_flow.width() - width - 10, height);
            p->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetricsF(m_flow.fonts().body).elidedText(caption, Qt::ElideRight, rest.width()));
        }
    }
    m_flow.advance(height + 6);
}

TableWriter::TableWriter(PageFlow &flow, QList<Column> columns)
    : m_flow(flow)
    , m_columns(std::move(columns))
{
}

void TableWriter::header()
{
    QStringList titles;
    for (const Column &column : m_columns)
        titles.append(column.title);
    // Three row heights (36 points) are asked for so the header is never the last thing on a page.
    m_flow.ensure(kRowHeight * 3);
    // The fill is 2 points taller than a row, matching the height the titles are laid out in.
    if (QPainter *p = m_flow.painter())
        p->fillRect(QRectF(m_flow.left(), m_flow.y(), m_flow.width(), kRowHeight + 2), colours::headerFill);
    cells(titles, m_flow.fonts().smallBold, kRowHeight + 2);
}

void TableWriter::row(const QStringList &texts, const std::optional<QColor> &fill, bool bold)
{
    // Each row checks its own fit; on a new page the header is drawn again before the row.
    if (!m_flow.fits(kRowHeight)) {
        m_flow.newPage();
        header();
    }
    // The fill is drawn before the cells so the text lies on top of it.
    if (fill) {
        if (QPainter *p = m_flow.painter())
            p->fillRect(QRectF(m_flow.left(), m_flow.y(), m_flow.width(), kRowHeight), *fill);
    }
    cells(texts, bold ? m_flow.fonts().smallBold : m_flow.fonts().small, kRowHeight);
}

void TableWriter::cells(const QStringList &texts, const QFont &font, double height)
{
    if (QPainter *p = m_flow.painter()) {
        p->setFont(font);
        p->setPen(Qt::black);
        const QFontMetricsF metrics(font);
        double x = m_flow.left();
        // Stops at the shorter of columns and texts, so a row with fewer texts leaves its later
        // cells blank.
        for (qsizetype i = 0; i < m_columns.size() && i < texts.size(); ++i) {
            // Widths are shares of the flow: 0.08 of 500 points gives a 40-point column.
            const double width = m_columns[i].width * m_flow.width();
            const QRectF cell(x + kCellPadding, m_flow.y(), width - 2 * kCellPadding, height);
            p->drawText(cell, int(m_columns[i].align | Qt::AlignVCenter), metrics.elidedText(texts[i], Qt::ElideRight, cell.width()));
            x += width;
        }
        p->setPen(colours::rule);
        p->drawLine(QPointF(m_flow.left(), m_flow.y() + height), QPointF(m_flow.left() + m_flow.width(), m_flow.y() + height));
    }
    // Advances whether or not a painter exists, so page counts match the drawn pages.
    m_flow.advance(height);
}

} // namespace report
