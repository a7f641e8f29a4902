// SPDX-License-Identifier: MIT
#pragma once

#include "fileanalysis.h"
#include "filechart.h"
#include "reporttexts.h"

#include <QRectF>
#include <QStringList>
#include <memory>

class QPainter;

namespace report {

// A file's chart as the program draws it, with what the report adds: the limit lines
// on a points chart, the minimum marked on a B-scan, the user's marks on an A-scan.
class ReportChart
{
public:
    static constexpr double kHeight = 210;

    // Throws AppError when the bytes are no measurement file of the source's section.
    ReportChart(const ReportSource &source, const FileAnalysis &file, const ReportTexts &texts, const QFont &font);

    // Whether the file has anything to draw.
    bool shown() const { return m_chart != nullptr; }
    // The lines under the chart: its legend, the marks' distances, the minimum.
    QStringList notes() const;
    void paint(QPainter &painter, const QRectF &rect) const;

private:
    void paintLimits(QPainter &painter) const;
    void paintMinimum(QPainter &painter) const;
    void paintLevel(QPainter &painter, int hundredths, const QColor &colour, Qt::PenStyle style) const;

    const ReportSource &m_source;
    const FileAnalysis &m_file;
    const ReportTexts &m_texts;
    std::unique_ptr<FileChart> m_chart;
};

} // namespace report
