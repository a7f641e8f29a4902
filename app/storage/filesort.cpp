#include "filesort.h"

#include "localization.h"
#include "storagenames.h"

#include <QCollator>
#include <QHash>
#include <algorithm>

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

void FileSort::sortBy(const QString &key)
{
    if (key == m_key)
        m_ascending = !m_ascending;
    else {
        m_key = key;
        m_ascending = key == QLatin1String("name");
    }
    emit changed();
}

QString FileSort::fileTime(const FileEntry &file, const QString &kind)
{
    if (kind != QLatin1String("metr")) {
        if (const auto time = scanTimeFromName(file.name))
            return *time;
    }
    return file.mtime.value_or(QString());
}

QList<FileEntry> FileSort::sorted(QList<FileEntry> files, const QString &kind) const
{
    // The interface language's collation, numbers by value.
    QCollator collator{QLocale(getLocale())};
    collator.setNumericMode(true);
    // Negative, zero or positive as a comes before, with or after b in ascending order.
    const auto compare = [&](const FileEntry &a, const FileEntry &b) -> qint64 {
        if (m_key == QLatin1String("records"))
            return qint64(a.records.value_or(0)) - b.records.value_or(0);
        if (m_key == QLatin1String("size"))
            return a.size - b.size;
        if (m_key == QLatin1String("time"))
            return fileTime(a, kind).compare(fileTime(b, kind));
        return collator.compare(a.name, b.name);
    };
    std::stable_sort(files.begin(), files.end(), [&](const FileEntry &a, const FileEntry &b) {
        const qint64 order = compare(a, b);
        return m_ascending ? order < 0 : order > 0;
    });
    return files;
}

QVariantList FileSort::sortedFiles(const QVariantList &files, const QString &kind) const
{
    QList<FileEntry> entries;
    for (const QVariant &file : files)
        entries.append(entryOf(file.toMap()));
    // The store's own maps are answered, with their other fields; names are unique in a section.
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < entries.size(); ++i)
        index.insert(entries[i].name, i);
    QVariantList result;
    for (const FileEntry &entry : sorted(entries, kind))
        result.append(files[index.value(entry.name)]);
    return result;
}

QString FileSort::heading(const QString &key, const QString &label) const
{
    if (key != m_key)
        return label;
    return label + (m_ascending ? QStringLiteral(" ▲") : QStringLiteral(" ▼"));
}
