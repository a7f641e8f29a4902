// SPDX-License-Identifier: MIT
#include "filecells.h"

#include "filesort.h"
#include "format.h"

// Splits at the last space of the formatted text, so a date part that holds spaces stays whole;
// text without a space is all date, with an empty time.
QVariantMap FileCells::time(const QVariantMap &file, const QString &kind)
{
    const QString iso = FileSort::fileTime(FileSort::entryOf(file), kind);
    const QString text = iso.isEmpty() ? QString() : formatDateTime(iso);
    const qsizetype space = text.lastIndexOf(u' ');
    return {{QStringLiteral("text"), text},
            {QStringLiteral("date"), space < 0 ? text : text.left(space)},
            {QStringLiteral("time"), space < 0 ? QString() : text.mid(space + 1)}};
}

QString FileCells::size(qint64 bytes)
{
    return formatSize(bytes);
}
