#pragma once

#include "storagesource.h"

#include <QObject>
#include <QString>
#include <QVariantList>

// The file table's order: a key (name, records, time or size) and a direction.
// A heading's click reverses the direction of the current key, or makes its key
// current: ascending for the name, descending for the others.
class FileSort : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(bool ascending READ ascending NOTIFY changed)

public:
    using QObject::QObject;

    QString key() const { return m_key; }
    bool ascending() const { return m_ascending; }

    Q_INVOKABLE void sortBy(const QString &key);

    // The file's time text: a points file's mtime; a scan's time from its name,
    // else its mtime; empty without either.
    // A file entry as the store shows it to the views.
    static FileEntry entryOf(const QVariantMap &value);
    static QString fileTime(const FileEntry &file, const QString &kind);
    QList<FileEntry> sorted(QList<FileEntry> files, const QString &kind) const;

    // For the views: the store's file entries in this order.
    Q_INVOKABLE QVariantList sortedFiles(const QVariantList &files, const QString &kind) const;
    // The heading's text: the label, with " ▲" or " ▼" on the sorted one.
    Q_INVOKABLE QString heading(const QString &key, const QString &label) const;

signals:
    void changed();

private:
    QString m_key = QStringLiteral("name");
    bool m_ascending = true;
};
