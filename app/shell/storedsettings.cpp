// SPDX-License-Identifier: MIT
#include "storedsettings.h"

#include <QJsonDocument>
#include <QJsonObject>

StoredSettings StoredSettings::fromJson(const QString &text)
{
    // Malformed JSON, or JSON that is not an object, gives the defaults.
    StoredSettings settings;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return settings;
    const QJsonObject stored = document.object();
    // A theme of the wrong type, for example {"theme":3}, keeps "system".
    if (stored.value(QStringLiteral("theme")).isString())
        settings.theme = stored.value(QStringLiteral("theme")).toString();
    // A missing or non-object "tolerance" yields an empty map, so the band keeps its defaults.
    settings.tolerance = Tolerance().overlaid(stored.value(QStringLiteral("tolerance")).toObject().toVariantMap());
    return settings;
}

QString StoredSettings::toJson() const
{
    const QJsonObject settings{{QStringLiteral("theme"), theme},
                               {QStringLiteral("tolerance"), QJsonObject::fromVariantMap(tolerance.toMap())}};
    // Compact output is one line without whitespace.
    return QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
}
