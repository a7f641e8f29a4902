#include "fileplot.h"

#include "apperror.h"
#include "ascan.h"
#include "ascanchart.h"
#include "bscan.h"
#include "bscanchart.h"
#include "formaterrors.h"
#include "localization.h"
#include "pointschart.h"
#include "pointsfile.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kDefaultWidth = 1100;

// The file's chart; nothing when the file is no measurement file of that kind.
// Throws AppError with the empty-state text when there is nothing to draw.
std::unique_ptr<FileChart> chartOf(const QString &kind, const QByteArray &bytes, const ChartTheme &theme,
                                   const std::function<void(const QList<ParseWarning> &)> &warn)
{
    const auto nothingToDraw = [](const char *key) { return AppError(translate(QString::fromLatin1(key))); };
    if (kind == QLatin1String("a")) {
        AScan scan;
        try {
            scan = parseAScan(bytes);
        } catch (const FormatError &) {
            return nullptr;
        }
        const bool marked = std::none_of(scan.warnings.begin(), scan.warnings.end(),
                                         [](const ParseWarning &w) { return w.code == ParseCode::BadMarker; });
        if (!marked && scan.points.isEmpty())
            return nullptr;
        warn(scan.warnings);
        if (!AScanChart::shown(scan))
            throw nothingToDraw("ascan.noPoints");
        return std::make_unique<AScanChart>(scan, theme);
    }
    if (kind == QLatin1String("b")) {
        const BScan scan = parseBScan(bytes);
        if (!scan.serialId && !BScanChart::shown(scan))
            return nullptr;
        warn(scan.warnings);
        if (!BScanChart::shown(scan))
            throw nothingToDraw("bscan.empty");
        return std::make_unique<BScanChart>(scan, theme);
    }
    const PointsFile file = parsePoints(bytes);
    if (!file.serialId && file.records.isEmpty())
        return nullptr;
    warn(file.warnings);
    if (file.records.isEmpty())
        throw nothingToDraw("metr.empty");
    return std::make_unique<PointsChart>(file, theme);
}

} // namespace

std::optional<QByteArray> plotPng(const QString &kind, const QByteArray &bytes, QSize size, bool dark,
                                  const std::function<void(const QList<ParseWarning> &)> &warn)
{
    const std::unique_ptr<FileChart> chart = chartOf(kind, bytes, ChartTheme::of(dark), warn);
    if (!chart)
        return std::nullopt;
    chart->chart().setSize(size.isEmpty() ? QSizeF(kDefaultWidth, chart->chart().size().height()) : QSizeF(size));
    return chart->chart().toPng();
}
