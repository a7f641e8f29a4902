// SPDX-License-Identifier: MIT
#include "makefilechart.h"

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

std::unique_ptr<FileChart> makeFileChart(const QString &kind, const QByteArray &bytes, const ChartTheme &theme,
                                         const std::function<void(const QList<ParseWarning> &)> &warn)
{
    // Makes the error for a recognised file with nothing to draw; its text comes from the given
    // translation key.
    const auto nothingToDraw = [](const char *key) { return AppError(translate(QString::fromLatin1(key))); };
    const auto report = [&warn](const QList<ParseWarning> &warnings) {
        if (warn)
            warn(warnings);
    };
    // Only "a" and "b" are checked, so any other kind is parsed as a points file.
    if (kind == QLatin1String("a")) {
        AScan scan;
        try {
            scan = parseAScan(bytes);
        } catch (const FormatError &) {
            // A FormatError means the bytes are no A-scan, so the answer is nullptr rather than a
            // throw.
            return nullptr;
        }
        // With a BadMarker warning and no points the bytes count as no A-scan. A good marker with
        // no points is a recognised A-scan, which then gets its warnings and the "ascan.noPoints"
        // error if it cannot be shown.
        const bool marked = std::none_of(scan.warnings.begin(), scan.warnings.end(),
                                         [](const ParseWarning &w) { return w.code == ParseCode::BadMarker; });
        if (!marked && scan.points.isEmpty())
            return nullptr;
        // Warnings go out before the nothing-to-draw throw, so the caller sees them even when the
        // error follows.
        report(scan.warnings);
        if (!AScanChart::shown(scan))
            throw nothingToDraw("ascan.noPoints");
        return std::make_unique<AScanChart>(scan, theme);
    }
    if (kind == QLatin1String("b")) {
        const BScan scan = parseBScan(bytes);
        // Without a serial id and with nothing to draw, the bytes are no B-scan. With a serial id,
        // an empty scan is recognised and throws "bscan.empty".
        if (!scan.serialId && !BScanChart::shown(scan))
            return nullptr;
        report(scan.warnings);
        if (!BScanChart::shown(scan))
            throw nothingToDraw("bscan.empty");
        return std::make_unique<BScanChart>(scan, theme);
    }
    const PointsFile file = parsePointValues(bytes);
    // The same rule for points files: a serial id or at least one record makes the bytes a points
    // file.
    if (!file.serialId && file.records.isEmpty())
        return nullptr;
    report(file.warnings);
    if (file.records.isEmpty())
        throw nothingToDraw("metr.empty");
    return std::make_unique<PointsChart>(file, theme);
}
