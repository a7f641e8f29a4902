// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Names in the gauge's storage tree: the name rule, numbered default names,
// which folders are projects, and case-blind comparison.

enum class NameKind { Project, File };

// Why a name is not acceptable, in the order the checks run.
enum class NameError { Empty, TooLong, BadChar, LeadingDot, Trailing, Reserved };

// Nothing for a valid name; otherwise the first check that fails.
std::optional<NameError> validateName(const QString &name, NameKind kind);
// "empty", "too_long", "bad_char", "leading_dot", "trailing", "reserved".
QString nameErrorKey(NameError error);
// The rule's message in the interface language.
QString nameErrorText(NameError error);

// The name lower-cased by Ukrainian case rules.
QString lowerName(const QString &name);
// Equal after Ukrainian-locale lower-casing.
bool sameName(const QString &a, const QString &b);

// A root folder that holds a project: not hidden, reserved or a removable drive's system folder.
bool isProjectFolder(const QString &name);

// The name with ".csv" appended unless it already ends so, in any case.
QString withCsvExtension(const QString &name);
// The name without a final ".csv", in any case.
QString withoutCsvExtension(const QString &name);

// "No project" for the root, else the name.
QString projectDisplayName(const QString &project);

// The number to offer for a new numbered name among `names` (1 to 9999).
int nextFreeNumber(const QStringList &names, const QString &suffix);
// The number zero-padded to four digits, then the suffix: "0042.csv".
QString numberedName(int number, const QString &suffix);

// "240131123456.scan" gives 2024-01-31T12:34:56; names without twelve leading digits and "." give nothing.
std::optional<QString> scanTimeFromName(const QString &name);
