// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Display helpers; numbers and dates follow the current interface language.

// The value with exactly `decimals` decimals, the language's decimal sign, no grouping.
QString formatFixed(double value, int decimals);

// "YYYY-MM-DD..." as a numeric date in the language's order; the text itself when unreadable.
QString formatDate(const QString &isoText);

// "YYYY-MM-DDThh:mm:ss" as formatDate of it, a space and hh:mm:ss.
QString formatDateTime(const QString &isoText);

// "512 B", "1,5 KB", "12,0 MB".
QString formatSize(qint64 bytes);

// The name up to its last "." unless that dot is the first character.
QString stripExtension(const QString &name);
