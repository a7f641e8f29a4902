// SPDX-License-Identifier: MIT
#pragma once

#include "storagesource.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The file table's order: a key (name, records, time or size) and a direction.
// A heading's click reverses the direction of the current key, or makes its key
// current: ascending for the name, descending for the others.
class FileSort : public QObject
{
    Q_OBJECT

public:
    struct Order
    {
        QString key = QStringLiteral("name");
        bool ascending = true;
        friend bool operator==(const Order &, const Order &) = default;
    };

    using QObject::QObject;

    static Order clicked(const Order &order, const QString &key);
    // A file entry as the store shows it to the views.
    static FileEntry entryOf(const QVariantMap &value);
    // The file's time text: a points file's mtime; a scan's time from its name,
    // else its mtime; empty without either.
    static QString fileTime(const FileEntry &file, const QString &kind);
    static QList<FileEntry> sorted(QList<FileEntry> files, const QString &kind, const Order &order);
    // The heading's text: the label, with " ▲" or " ▼" on the sorted one.
    static QString headingText(const Order &order, const QString &key, const QString &label);

    // For the views, with the order as {key, ascending}.
    Q_INVOKABLE static QVariantMap initial() { return valueOf(Order()); }
    Q_INVOKABLE static QVariantMap next(const QVariantMap &order, const QString &key)
    {
        return valueOf(clicked(orderOf(order), key));
    }
    // The store's file entries in that order.
    Q_INVOKABLE static QVariantList sortedFiles(const QVariantList &files, const QString &kind, const QVariantMap &order);
    Q_INVOKABLE static QString heading(const QVariantMap &order, const QString &key, const QString &label)
    {
        return headingText(orderOf(order), key, label);
    }

private:
    static Order orderOf(const QVariantMap &value);
    static QVariantMap valueOf(const Order &order);
};
