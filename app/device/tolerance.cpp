// SPDX-License-Identifier: MIT
#include "tolerance.h"

#include "roundedint.h"

#include <cmath>

namespace {

// Only numeric variant types count. A numeric string such as "9.5" is rejected, so overlaid leaves
// that field unchanged.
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
    // Starts from a copy, so a field that is missing from the map or has the wrong type keeps this
    // band's value.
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

Tolerance::Mark Tolerance::mark(std::optional<int> value, bool contact) const
{
    // Any missing condition returns None before the limits are compared.
    if (!enabled || !value || !contact)
        return Mark::None;
    // With the defaults 900 and 1100: 899 is Below, both 900 and 1100 are Ok, and 1101 is Above.
    if (*value < min)
        return Mark::Below;
    if (*value > max)
        return Mark::Above;
    return Mark::Ok;
}

std::optional<int> Tolerance::parseLimit(QString text)
{
    bool ok = false;
    const double mm = text.replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(mm) || mm < 0)
        return std::nullopt;
    // Millimetres to hundredths: 9.5 gives 950.
    return roundedInt(mm * 100);
}
