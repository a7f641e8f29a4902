// SPDX-License-Identifier: MIT
#pragma once

#include "parsewarning.h"
#include "runningstats.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// Texts the storage file views show, in the current interface language.

// Hundredths of a millimetre as millimetres with two decimals ("10.05").
QString thicknessText(double hundredths);

// A velocity with its unit ("5920 m/s").
QString speedText(int speed);

// What an information entry shows for a value the file lacks.
inline const QString kAbsentText = QStringLiteral("—");

// The probe type's name, else its id.
QString probeText(int id);

// The warnings a view lists, as [{label, text}]: every one but the empty-file warning.
QVariantList warningEntries(const QList<ParseWarning> &warnings);

// {n, min, max, mean, sd} as texts (thicknesses with two decimals, sd with three);
// null without statistics.
QVariant statsTexts(const std::optional<StatsSnapshot> &stats);

// One entry of a scan's information card: {label, value, title}.
QVariantMap infoEntry(const QString &label, const QString &value, const QString &title = {});
