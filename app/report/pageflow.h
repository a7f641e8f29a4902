// SPDX-License-Identifier: MIT
#pragma once

#include "inspectionreport.h"
#include "reportfonts.h"

#include <QSizeF>
#include <QStringList>
#include <exception>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace report {

// Thrown out of a layout when the report's CancelToken is tripped.
struct ReportCancelled : std::exception
{
};

// The report's pages as they are laid out, top to bottom, in points. Without a painter
// it only counts them, so a first pass learns N for "Page n of N" and the second draws
// each page and hands it to the writer as soon as it is full: no page is kept.
class PageFlow
{
public:
    struct Footer
    {
        QString title;
        int totalPages = 0;
        int hashLines = 0; // the room kept for source hashes on every page
        // "Page 3 of 12"
        std::function<QString(int page, int total)> pageText;
    };

    // `device` and `painter` are both null while counting.
    PageFlow(QPagedPaintDevice *device, QPainter *painter, QSizeF pageSize, const ReportFonts &fonts, Footer footer,
             const CancelToken &cancel, const ReportProgress &progress);

    QPainter *painter() const { return m_painter; }
    bool drawing() const { return m_painter != nullptr; }
    const ReportFonts &fonts() const { return m_fonts; }
    double left() const { return kMargin; }
    double width() const { return m_pageSize.width() - 2 * kMargin; }
    double y() const { return m_y; }
    bool atTop() const { return m_y == kMargin; }
    // Whether `height` more fits on this page.
    bool fits(double height) const { return m_y + height <= bottom(); }
    // Starts a new page unless `height` fits on this one.
    void ensure(double height);
    void advance(double height) { m_y += height; }
    void newPage();
    // The "SHA-256" lines of the footer from the next page started on, and of this
    // page while nothing is on it.
    void setHashes(const QStringList &lines);
    // Draws the last page's footer; answers the pages laid out.
    int finish();

private:
    static constexpr double kMargin = 40;

    double bottom() const;
    void drawFooter();
    // Reports a drawn page to `progress`.
    void pageDone() const;
    void checkCancel() const;

    QPagedPaintDevice *m_device;
    QPainter *m_painter;
    QSizeF m_pageSize;
    const ReportFonts &m_fonts;
    Footer m_footer;
    CancelToken m_cancel;
    ReportProgress m_progress;
    QStringList m_hashes;
    QStringList m_pageHashes;
    int m_page = 1;
    double m_y = kMargin;
};

} // namespace report
