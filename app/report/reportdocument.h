// SPDX-License-Identifier: MIT
#pragma once

#include "fileanalysis.h"
#include "reportblocks.h"
#include "reportchart.h"
#include "reporttexts.h"

#include <memory>
#include <vector>

namespace report {

// What the report holds and in which order: the title block, the acceptance limits,
// with several files a summary table of them all, then each file's part (traceability,
// summary with its verdict, chart, readings). The same layout runs in both passes.
class ReportDocument
{
public:
    // Reads each source once; throws AppError for a source that is no measurement file.
    ReportDocument(const ReportInput &input, const ReportTexts &texts, const ReportFonts &fonts);
    ~ReportDocument();

    QString title() const;
    // The footer's line for each source whose hash goes on the pages of `file`
    // (every source's when they are few; -1 for the opening pages).
    QStringList hashLines(int file) const;
    int hashLineRoom() const;
    void layout(PageFlow &flow) const;

private:
    struct Part;

    void titleBlock(Blocks &blocks, PageFlow &flow) const;
    void limitsBlock(Blocks &blocks) const;
    void overview(Blocks &blocks, PageFlow &flow) const;
    void filePart(Blocks &blocks, PageFlow &flow, const Part &part) const;
    void traceability(Blocks &blocks, const Part &part) const;
    void summary(Blocks &blocks, const Part &part) const;
    void chart(Blocks &blocks, PageFlow &flow, const Part &part) const;
    void readings(Blocks &blocks, PageFlow &flow, const Part &part) const;
    TableMode tableMode(const Part &part) const;
    QString verdictText(Verdict verdict) const;
    QColor verdictColour(Verdict verdict) const;
    QString countText(qint64 count, qint64 whole, bool known) const;
    QStringList readingCells(const Reading &reading, const Limits &limits) const;

    const ReportInput &m_input;
    const ReportTexts &m_texts;
    std::vector<std::unique_ptr<Part>> m_parts;
};

} // namespace report
