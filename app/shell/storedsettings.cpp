#include "storedsettings.h"

#include "roundedint.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

Tolerance Tolerance::overlaid(const QVariantMap &map) const
{
    Tolerance tolerance = *this;
    const QVariant enabled = map.value(QStringLiteral("enabled"));
    const QVariant min = map.value(QStringLiteral("min"));
    const QVariant max = map.value(QStringLiteral("max"));
    if (enabled.typeId() == QMetaType::Bool)
        tolerance.enabled = enabled.toBool();
    if (isNumber(min))
        tolerance.min = roundedInt(min.toDouble()).value_or(tolerance.min);
    if (isNumber(max))
        tolerance.max = roundedInt(max.toDouble()).value_or(tolerance.max);
    return tolerance;
}

QVariantMap Tolerance::toMap() const
{
    return {{QStringLiteral("enabled"), enabled}, {QStringLiteral("min"), min}, {QStringLiteral("max"), max}};
}

StoredSettings StoredSettings::fromJson(const QString &text)
{
    StoredSettings settings;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return settings;
    const QJsonObject stored = document.object();
    if (stored.value(QStringLiteral("theme")).isString())
        settings.theme = stored.value(QStringLiteral("theme")).toString();
    settings.tolerance = Tolerance().overlaid(stored.value(QStringLiteral("tolerance")).toObject().toVariantMap());
    return settings;
}

QString StoredSettings::toJson() const
{
    const QJsonObject settings{{QStringLiteral("theme"), theme},
                               {QStringLiteral("tolerance"), QJsonObject::fromVariantMap(tolerance.toMap())}};
    return QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
}
