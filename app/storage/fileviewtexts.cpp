// SPDX-License-Identifier: MIT
#include "fileviewtexts.h"

#include "format.h"
#include "localization.h"
#include "measurementtables.h"

// The value is divided by 100 as a double before formatting; rounding to two decimals is done by
// formatFixed.
QString thicknessText(double hundredths)
{
    return formatFixed(hundredths / 100, 2);
}

QString speedText(int speed)
{
    return QString::number(speed) + u' ' + translate(QStringLiteral("unit.ms"));
}

QString probeText(int id)
{
    return probeTypeName(id).value_or(QString::number(id));
}

// Drops only warnings coded ParseCode::Empty; the rest keep their order.
QVariantList warningEntries(const QList<ParseWarning> &warnings)
{
    QVariantList entries;
    for (const ParseWarning &warning : warnings) {
        if (warning.code != ParseCode::Empty)
            entries.append(QVariantMap{{QStringLiteral("label"), warning.label()}, {QStringLiteral("text"), warning.text}});
    }
    return entries;
}

// An invalid QVariant stands for no statistics. The standard deviation is also in hundredths,
// divided by 100 like the thicknesses, while n is a plain integer text.
QVariant statsTexts(const std::optional<StatsSnapshot> &stats)
{
    if (!stats)
        return {};
    return QVariantMap{{QStringLiteral("n"), QString::number(stats->n)},
                       {QStringLiteral("min"), thicknessText(stats->min)},
                       {QStringLiteral("max"), thicknessText(stats->max)},
                       {QStringLiteral("mean"), thicknessText(stats->mean)},
                       {QStringLiteral("sd"), formatFixed(stats->sd / 100, 3)}};
}

// The title defaults to empty text.
QVariantMap infoEntry(const QString &label, const QString &value, const QString &title)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("title"), title}};
}
