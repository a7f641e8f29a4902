// SPDX-License-Identifier: MIT
#include "fileplot.h"

#include "makefilechart.h"

#include <memory>

namespace {

constexpr int kDefaultWidth = 1100;

} // namespace

std::optional<QByteArray> plotPng(const QString &kind, const QByteArray &bytes, QSize size, bool dark,
                                  const std::function<void(const QList<ParseWarning> &)> &warn)
{
    const std::unique_ptr<FileChart> chart = makeFileChart(kind, bytes, ChartTheme::of(dark), warn);
    if (!chart)
        return std::nullopt;
    // An empty size keeps the chart's own height at 1100 px wide, so QSize() gives 1100 by
    // whatever height the chart already has.
    chart->chart().setSize(size.isEmpty() ? QSizeF(kDefaultWidth, chart->chart().size().height()) : QSizeF(size));
    return chart->chart().toPng();
}
