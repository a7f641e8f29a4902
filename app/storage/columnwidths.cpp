// SPDX-License-Identifier: MIT
#include "columnwidths.h"

#include "roundedint.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

std::optional<int> width(const QJsonValue &value)
{
    // Only a JSON number is accepted, and a missing key or a string gives no width; the rest
    // depends on roundedInt.
    return value.isDouble() ? roundedInt(value.toDouble()) : std::nullopt;
}

} // namespace

ColumnWidths ColumnWidths::atLeastMinimum(int tree, int files)
{
    return {std::max(kMinTree, tree), std::max(kMinFiles, files)};
}

ColumnWidths ColumnWidths::fromJson(const QString &text)
{
    // Malformed JSON or a non-object gives an empty object, so both lookups miss and the defaults
    // come back.
    const QJsonObject widths = QJsonDocument::fromJson(text.toUtf8()).object();
    const std::optional<int> tree = width(widths.value(QLatin1String("tree")));
    const std::optional<int> files = width(widths.value(QLatin1String("files")));
    // One unusable width also discards the other, and both fall back to the defaults.
    if (!tree || !files)
        return {};
    return atLeastMinimum(*tree, *files);
}

QString ColumnWidths::toJson() const
{
    const QJsonObject widths{{QStringLiteral("tree"), tree}, {QStringLiteral("files"), files}};
    return QString::fromUtf8(QJsonDocument(widths).toJson(QJsonDocument::Compact));
}
