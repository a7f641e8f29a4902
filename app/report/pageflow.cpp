// SPDX-License-Identifier: MIT
#include "pageflow.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

namespace report {

namespace {

// Heights in points: the footer's page/title line, each hash line, and the gap between content and
// footer.
constexpr double kFooterLine = 11;
constexpr double kHashLine = 9;
constexpr double kFooterGap = 12;

} // namespace

PageFlow::PageFlow(QPagedPaintDevice *device, QPainter *painter, QSizeF pageSize, const ReportFonts &fonts, Footer footer,
                   const CancelToken &cancel, const ReportProgress &progress)
    : m_device(device)
    , m_painter(painter)
    , m_pageSize(pageSize)
    , m_fonts(fonts)
    , m_footer(std::move(footer))
    , m_cancel(cancel)
    , m_progress(progress)
{
}

// Content ends above the margin, gap, footer line and reserved hash lines. On a page 842 high with
// two hash lines: 842 − 40 − 12 − 11 − 18 = 761.
double PageFlow::bottom() const
{
    return m_pageSize.height() - kMargin - kFooterGap - kFooterLine - m_footer.hashLines * kHashLine;
}

// On an empty page an oversized block is placed anyway, so layout never loops over blank pages.
void PageFlow::ensure(double height)
{
    if (!fits(height) && !atTop())
        newPage();
}

// The new hashes reach the current page only while it is still empty; otherwise they start with
// the next page.
void PageFlow::setHashes(const QStringList &lines)
{
    m_hashes = lines;
    if (atTop())
        m_pageHashes = lines;
}

// The cancel check comes first, so a cancelled report draws nothing more. The finished page gets
// its footer and a progress report before the device opens the next page. Then the counter, top
// position and page hashes are reset.
void PageFlow::newPage()
{
    checkCancel();
    drawFooter();
    pageDone();
    if (m_device)
        m_device->newPage();
    ++m_page;
    m_y = kMargin;
    m_pageHashes = m_hashes;
}

// m_page starts at 1, so a layout that never breaks a page answers 1.
int PageFlow::finish()
{
    checkCancel();
    drawFooter();
    pageDone();
    return m_page;
}

void PageFlow::checkCancel() const
{
    if (m_cancel.isCancelled())
        throw ReportCancelled();
}

// Nothing is drawn while counting. The title gets the width left after the page text plus 16
// points and is elided on the right to fit.
void PageFlow::drawFooter()
{
    if (!m_painter)
        return;
    QPainter &p = *m_painter;
    const double top = bottom() + kFooterGap;
    p.setPen(QColor(0x9a, 0xa0, 0xa6));
    p.drawLine(QPointF(left(), top - 4), QPointF(left() + width(), top - 4));
    p.setPen(Qt::black);
    p.setFont(m_fonts.small);
    const QString page = m_footer.pageText(m_page, m_footer.totalPages);
    p.drawText(QRectF(left(), top, width(), kFooterLine), Qt::AlignRight | Qt::AlignVCenter, page);
    const QFontMetricsF metrics(m_fonts.small);
    const double titleWidth = width() - metrics.horizontalAdvance(page) - 16;
    p.drawText(QRectF(left(), top, titleWidth, kFooterLine), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(m_footer.title, Qt::ElideRight, titleWidth));
    p.setFont(m_fonts.mono);
    double y = top + kFooterLine;
    for (const QString &hash : m_pageHashes) {
        p.drawText(QRectF(left(), y, width(), kHashLine), Qt::AlignLeft | Qt::AlignVCenter, hash);
        y += kHashLine;
    }
}

// Reports only while drawing with a callback, so the counting pass, whose total is still 0,
// reports nothing.
void PageFlow::pageDone() const
{
    if (m_painter && m_progress)
        m_progress(m_page, m_footer.totalPages);
}

} // namespace report
