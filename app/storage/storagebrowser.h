// SPDX-License-Identifier: MIT
#pragma once

#include "pointsrows.h"
#include "storagesource.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

// What the export and copy flows see of the storage browser: its sources, the
// selection and the open file to read, and the workspace's lines, tree and
// sources to update. The browser keeps all of it; the flows keep none.
class StorageBrowser
{
public:
    struct SourceRecord
    {
        QString id;
        QString label;
        QString kind;                  // "folder" or "device"
        QString state;                 // "ready", "permission" or "error"
        QString root;                  // host folders
        std::shared_ptr<StorageSource> source;
        std::optional<QString> error;  // while state is "error"
    };

    struct Selection
    {
        QString sourceId;
        QString project;
        QString kind; // "metr", "a" or "b"
        friend bool operator==(const Selection &, const Selection &) = default;
    };

    // A points file is kept as its rows, read once; its bytes stay with its source,
    // which an export or a copy reads again. A scan keeps its bytes.
    struct OpenFile
    {
        QString sourceId;
        QString project;
        QString kind;
        QString name;
        QByteArray data;                          // a scan's bytes
        std::shared_ptr<const PointsRows> points; // a points file's rows

        static OpenFile fromBytes(const Selection &section, const QString &name, QByteArray bytes);
        bool holdsBytes() const { return !points; }
    };

    // The progress line of a long copy or export.
    struct Task
    {
        QString label;
        int done = 0;
        int total = 0;
    };

    struct SelectedSource
    {
        Selection selection;
        std::shared_ptr<StorageSource> source;
    };

    virtual const QList<SourceRecord> &sources() const = 0;
    virtual const std::optional<Selection> &selection() const = 0;
    virtual const std::optional<OpenFile> &openFile() const = 0;
    virtual bool busy() const = 0;

    virtual void setBusy(bool busy) = 0;
    virtual void setTask(std::optional<Task> task) = 0;
    // The error line shows the failure's storage error text.
    virtual void setErrorFrom(const std::exception_ptr &failure) = 0;
    virtual void setNotice(std::optional<QString> notice) = 0;
    // A notice about files written into `folder`, which the line offers to open.
    virtual void setNoticeIn(QString notice, QString folder) = 0;
    // The folder of the notice shown; empty for none.
    virtual QString noticeFolder() const = 0;
    virtual void setExpanded(const QString &key, bool open) = 0;
    // The folder dialog shows `title`, or the system's own title when it is empty.
    virtual QCoro::Task<> openFolder(QString title = QString()) = 0;
    virtual QCoro::Task<> loadProjects(QString id) = 0;

    const SourceRecord *sourceRecord(const QString &id) const;
    std::shared_ptr<StorageSource> sourceOf(const QString &id) const;
    // The selection and its source; nothing without a selection or when its source is gone.
    std::optional<SelectedSource> selectedSource() const;
    // The file `name` of that section is the open one.
    bool isOpen(const Selection &section, const QString &name) const;

protected:
    ~StorageBrowser() = default;
};
