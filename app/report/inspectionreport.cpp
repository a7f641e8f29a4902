// SPDX-License-Identifier: MIT
#include "inspectionreport.h"

#include "apperror.h"
#include "filedevice.h"
#include "oserrortext.h"
#include "pageflow.h"
#include "reportdocument.h"
#include "reportfonts.h"
#include "reporttexts.h"
#include "wholefilewriter.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace report {

namespace {

// Coordinates on the report's pages are points.
constexpr int kResolution = 72;

// Wraps an errno into an AppError whose localized text takes the file path and the OS's reason
// text.
[[noreturn]] void failWrite(const QString &path, int err)
{
    throw AppError(LocalizedText{QStringLiteral("report.err.write"),
                                 {{QStringLiteral("file"), path}, {QStringLiteral("reason"), osErrorText(err)}}});
}

// Any paper other than Letter gives A4.
QPageSize pageSizeOf(Paper paper)
{
    return QPageSize(paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4);
}

// Zero margins and 72 dots per inch make one device unit one point, so PageFlow's point
// coordinates land on the page unscaled.
void setUp(QPdfWriter &writer, const QPageSize &pageSize, const QString &title)
{
    writer.setPageSize(pageSize);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(kResolution);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Velmora %1").arg(QStringLiteral(VELMORA_VERSION)));
}

// The second pass: the pages drawn into the file one at a time.
void draw(const QString &path, const ReportDocument &document, const PageFlow::Footer &footer, const QPageSize &pageSize,
          const ReportFonts &fonts, const CancelToken &cancel, const ReportProgress &progress)
{
    // begin() opens the temporary file. Everything QPdfWriter produces then passes through
    // FileDevice. commit() runs only after painting has ended and no device failure was seen. A
    // throw from layout, including ReportCancelled, leaves this function before commit, so nothing
    // is renamed over `path`.
    WholeFileWriter file(path);
    if (const int err = file.begin())
        failWrite(path, err);
    FileDevice device(file);
    QPdfWriter writer(&device);
    setUp(writer, pageSize, footer.title);
    QPainter painter;
    // A failed painter start carries no errno, so it is reported as EIO.
    if (!painter.begin(&writer))
        failWrite(path, EIO);
    painter.setRenderHint(QPainter::Antialiasing);
    PageFlow flow(&writer, &painter, pageSize.size(QPageSize::Point), fonts, footer, cancel, progress);
    document.layout(flow);
    flow.finish();
    // Ending the painter finishes the PDF on the device. The failure check comes after it so that
    // the last writes are covered.
    painter.end();
    if (device.failure() != 0)
        failWrite(path, device.failure());
    if (const int err = file.commit())
        failWrite(path, err);
}

} // namespace

// Two passes over the same document. The first PageFlow has no device, painter or progress, so it
// only counts pages. Its total then goes into the footer of the drawing pass. Only cancellation is
// caught here; AppError from the document or the write passes to the caller.
ReportOutcome writeReport(const QString &path, const ReportInput &input, const CancelToken &cancel, const ReportProgress &progress)
{
    const ReportTexts texts(input.options.language);
    const ReportFonts fonts = ReportFonts::load();
    const QPageSize pageSize = pageSizeOf(input.options.paper);
    try {
        const ReportDocument document(input, texts, fonts);
        // totalPages is 0 during counting. The lambda holds `texts` by reference, which outlives
        // both passes.
        PageFlow::Footer footer{document.title(), 0, document.hashLineRoom(), [&texts](int page, int total) {
                                    return texts.t(QStringLiteral("report.page"),
                                                   {{QStringLiteral("n"), page}, {QStringLiteral("total"), total}});
                                }};
        PageFlow counting(nullptr, nullptr, pageSize.size(QPageSize::Point), fonts, footer, cancel, {});
        document.layout(counting);
        // finish() answers the page count, which becomes N in "Page n of N".
        footer.totalPages = counting.finish();
        draw(path, document, footer, pageSize, fonts, cancel, progress);
    } catch (const ReportCancelled &) {
        return ReportOutcome::Cancelled;
    }
    return ReportOutcome::Written;
}

// The map is built once; the match is exact and case-sensitive, so "All" gives nothing.
std::optional<TableMode> tableModeFromText(const QString &text)
{
    static const QHash<QString, TableMode> modes{{QStringLiteral("auto"), TableMode::Auto},
                                                 {QStringLiteral("all"), TableMode::All},
                                                 {QStringLiteral("outside"), TableMode::Outside},
                                                 {QStringLiteral("none"), TableMode::None}};
    const auto found = modes.constFind(text);
    return found == modes.cend() ? std::nullopt : std::optional(*found);
}

// Exact, case-sensitive match: "A4" gives nothing.
std::optional<Paper> paperFromText(const QString &text)
{
    if (text == QLatin1String("a4"))
        return Paper::A4;
    if (text == QLatin1String("letter"))
        return Paper::Letter;
    return std::nullopt;
}

} // namespace report
