// SPDX-License-Identifier: MIT
#include "format.h"

#include "localization.h"

#include <optional>

QString formatFixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    const QChar sign = Localization::instance().decimalSign();
    if (sign != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), sign);
    return text;
}

namespace {

// The digits at [from, from + count) of text, or nothing when any is not a digit.
std::optional<QString> digitsAt(const QString &text, qsizetype from, qsizetype count)
{
    if (text.size() < from + count)
        return std::nullopt;
    const QString digits = text.mid(from, count);
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return digits;
}

} // namespace

// The numbers are shown as they stand, also when they name no real day
// (2024-02-30 from a gauge with a wrong clock reads 30.02.2024).
QString formatDate(const QString &isoText)
{
    const auto year = digitsAt(isoText, 0, 4);
    const auto month = digitsAt(isoText, 5, 2);
    const auto day = digitsAt(isoText, 8, 2);
    if (!year || !month || !day)
        return isoText;
    QString text = Localization::instance().dateFormat();
    text.replace(QLatin1String("yyyy"), *year);
    text.replace(QLatin1String("MM"), *month);
    text.replace(QLatin1String("dd"), *day);
    return text;
}

QString formatDateTime(const QString &isoText)
{
    return formatDate(isoText) + QLatin1Char(' ') + isoText.mid(11, 8);
}

QString formatSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return formatFixed(double(bytes) / 1024, 1) + QStringLiteral(" KB");
    return formatFixed(double(bytes) / (1024 * 1024), 1) + QStringLiteral(" MB");
}

QString stripExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}
