// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One entry of a folder listing.
struct FolderEntry
{
    QString name;
    bool folder = false;
    qint64 size = 0;
    std::optional<qint64> mtime; // milliseconds since 1970
};

// The file system under a folder source. Paths are components relative to the
// source's root, the empty list being the root. A missing entry fails with
// NotFoundError, any other failure with an AppError carrying the message.
class FolderFs
{
public:
    virtual ~FolderFs() = default;

    virtual QCoro::Task<QList<FolderEntry>> list(QStringList path) = 0;
    virtual QCoro::Task<QByteArray> read(QStringList path) = 0;
    // Creates or replaces the file.
    virtual QCoro::Task<> write(QStringList path, QByteArray bytes) = 0;
    virtual QCoro::Task<> mkdir(QStringList path) = 0;
    // Renames within the same folder.
    virtual QCoro::Task<> rename(QStringList path, QString newName) = 0;
    virtual QCoro::Task<> remove(QStringList path, bool recursive) = 0;
};
