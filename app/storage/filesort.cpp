// SPDX-License-Identifier: MIT
#include "filesort.h"

#include "localization.h"
#include "storagenames.h"

#include <QCollator>
#include <QHash>
#include <algorithm>

// Clicking the current key flips its direction; a new key starts ascending only for "name", so
// clicking "size" while sorted by name gives size descending.
FileSort::Order FileSort::clicked(const Order &order, const QString &key)
{
    if (key == order.key)
        return {key, !order.ascending};
    return {key, key == QLatin1String("name")};
}

// Absent or null mtime and records stay unset instead of becoming empty text or 0, so a file
// without a record count stays distinct from one with zero records.
FileEntry FileSort::entryOf(const QVariantMap &value)
{
    FileEntry file;
    file.name = value.value(QStringLiteral("name")).toString();
    file.size = value.value(QStringLiteral("size")).toLongLong();
    const QVariant mtime = value.value(QStringLiteral("mtime"));
    if (!mtime.isNull())
        file.mtime = mtime.toString();
    const QVariant records = value.value(QStringLiteral("records"));
    if (!records.isNull())
        file.records = records.toInt();
    return file;
}

QString FileSort::fileTime(const FileEntry &file, const QString &kind)
{
    if (kind != QLatin1String("metr")) {
        if (const auto time = scanTimeFromName(file.name))
            return *time;
    }
    return file.mtime.value_or(QString());
}

// Works on its own copy of the list and returns it sorted; an unknown key sorts by name.
QList<FileEntry> FileSort::sorted(QList<FileEntry> files, const QString &kind, const Order &order)
{
    // The interface language's collation, numbers by value.
    QCollator collator{QLocale(getLocale())};
    collator.setNumericMode(true);
    // Negative, zero or positive as a comes before, with or after b in ascending order.
    const auto compare = [&](const FileEntry &a, const FileEntry &b) -> qint64 {
        if (order.key == QLatin1String("records"))
            return qint64(a.records.value_or(0)) - b.records.value_or(0);
        if (order.key == QLatin1String("size"))
            return a.size - b.size;
        if (order.key == QLatin1String("time"))
            return fileTime(a, kind).compare(fileTime(b, kind));
        return collator.compare(a.name, b.name);
    };
    // A stable sort that flips the test instead of reversing the list, so files with equal keys
    // keep the store's order in both directions.
    std::stable_sort(files.begin(), files.end(), [&](const FileEntry &a, const FileEntry &b) {
        const qint64 result = compare(a, b);
        return order.ascending ? result < 0 : result > 0;
    });
    return files;
}

QString FileSort::headingText(const Order &order, const QString &key, const QString &label)
{
    if (key != order.key)
        return label;
    return label + (order.ascending ? QStringLiteral(" ▲") : QStringLiteral(" ▼"));
}

// Sorts parsed entries, then maps each back by name to its original map, so the view gets its maps
// in the new order with all their fields.
QVariantList FileSort::sortedFiles(const QVariantList &files, const QString &kind, const QVariantMap &order)
{
    QList<FileEntry> entries;
    for (const QVariant &file : files)
        entries.append(entryOf(file.toMap()));
    // The store's own maps are answered, with their other fields; names are unique in a section.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < entries.size(); ++i)
        index.insert(entries[i].name, i);
    QVariantList result;
    for (const FileEntry &entry : sorted(entries, kind, orderOf(order)))
        result.append(files[index.value(entry.name)]);
    return result;
}

FileSort::Order FileSort::orderOf(const QVariantMap &value)
{
    return {value.value(QStringLiteral("key")).toString(), value.value(QStringLiteral("ascending")).toBool()};
}

QVariantMap FileSort::valueOf(const Order &order)
{
    return {{QStringLiteral("key"), order.key}, {QStringLiteral("ascending"), order.ascending}};
}
