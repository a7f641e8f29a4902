// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// A project of a storage tree; the empty name is the root.
struct ProjectEntry
{
    QString name;
    int metr = 0; // files in the three sections
    int a = 0;
    int b = 0;
    bool current = false; // the gauge's current project (gauge sources only)
};

// A file of one section (`metr`, `a` or `b`).
struct FileEntry
{
    QString name;
    qint64 size = 0;
    std::optional<QString> mtime; // YYYY-MM-DDThh:mm:ss
    std::optional<int> records;   // points files
    std::optional<bool> active;   // gauge sources, points files: new measurements go here
};

// One place where the gauge's storage tree is browsed and changed: a folder on
// the PC or the gauge itself. Every failure is a StorageError.
class StorageSource
{
public:
    virtual ~StorageSource() = default;

    virtual QString id() const = 0;
    virtual QString kind() const = 0; // "folder" or "device"
    virtual QString label() const = 0;
    virtual bool writable() const = 0;

    virtual QCoro::Task<QList<ProjectEntry>> listProjects() = 0;
    virtual QCoro::Task<QList<FileEntry>> listFiles(QString project, QString kind) = 0;
    virtual QCoro::Task<QByteArray> readFile(QString project, QString kind, QString name) = 0;
    // Answers the name the project or file got.
    virtual QCoro::Task<QString> createProject(std::optional<QString> name) = 0;
    virtual QCoro::Task<QString> renameProject(QString oldName, QString newName) = 0;
    virtual QCoro::Task<> deleteProject(QString name) = 0;
    virtual QCoro::Task<QString> createMetr(QString project, std::optional<QString> name) = 0;
    virtual QCoro::Task<QString> renameMetr(QString project, QString oldName, QString newName) = 0;
    virtual QCoro::Task<> deleteFile(QString project, QString kind, QString name) = 0;
    // Fails with "conflict" when the file no longer has `expectedCount` records.
    // Answers the records left.
    virtual QCoro::Task<int> deleteRecord(QString project, QString name, int index, int expectedCount) = 0;
};
