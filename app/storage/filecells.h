// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QVariantMap>

// The texts of the file table's time and size cells.
class FileCells : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The file's time (see FileSort::fileTime) as {text, date, time}: the whole
    // formatted text and its two parts; all empty without a time.
    Q_INVOKABLE static QVariantMap time(const QVariantMap &file, const QString &kind);
    Q_INVOKABLE static QString size(qint64 bytes);
};
