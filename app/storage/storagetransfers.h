// SPDX-License-Identifier: MIT
#pragma once

#include "canceltoken.h"
#include "storagebrowser.h"

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class FolderStorageSource;
class HostCommands;

// The storage browser's export and copy flows: files saved to the PC as they
// are, sections and open files converted to workbooks, CSV or images, and
// projects copied into a folder source. Their busy flag, progress, error and
// notice lines are the browser's; failures end there, none throws. cancelTask
// stops the running ones before their next file.
class StorageTransfers
{
public:
    struct ExportRequest
    {
        QString sourceId;
        QString prj;
        QString kind;  // "metr" or "b"
        QString mode;  // "book" or "files"
        std::optional<QStringList> names;

        // As QML passes it: {sourceId, prj, kind, mode, names (absent or null: the whole section)}.
        static ExportRequest fromMap(const QVariantMap &map);
        QVariantMap toMap() const;
    };

    // Files a flow wrote: all `total` of them, or `n` when cancelTask stopped it first.
    struct Written
    {
        int n = 0;
        int total = 0;
        bool cancelled = false;
    };

    struct ExportResult
    {
        Written written;
        std::optional<QString> folder;
        // The workbook's path, when one workbook was saved.
        std::optional<QString> file;
    };

    // One item of a section's export menu: its text, whether it can run, what it runs.
    struct ExportMenuItem
    {
        QString label;
        bool enabled = false;
        ExportRequest request;
    };

    struct ExportMenuArgs
    {
        QString sourceId;
        QString prj;
        QString kind;
        std::optional<QStringList> names;
        int count = 0;
        QString bookLabel;
        QString filesLabel;
    };

    struct CopyTarget
    {
        QString id;
        std::shared_ptr<FolderStorageSource> source;
        QString label;
    };

    // The choose dialog: the picked option's index, or nothing when cancelled.
    using Chooser = std::function<QCoro::Task<std::optional<int>>(QString title, QStringList options, QString button)>;

    // A question before replacing files (title, text, button): true when the user agreed.
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString text, QString button)>;

    StorageTransfers(HostCommands &commands, StorageBrowser &browser);

    // Without a chooser a choice among several folders counts as cancelled.
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    // Without it a copy that would replace files counts as declined.
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    // A file of the selected section, unchanged.
    QCoro::Task<> saveToPc(QString name);
    QCoro::Task<std::optional<ExportResult>> exportXlsx(ExportRequest request);
    QCoro::Task<> exportXlsxNotify(ExportRequest request);
    // The "book" and "files" items, each running exportXlsxNotify.
    QList<ExportMenuItem> exportMenuItems(const ExportMenuArgs &args) const;
    // exportMenuItems for QML: `args` {sourceId, prj, kind, names?, count, book, files}
    // gives [{label, enabled, request}] with `request` as ExportRequest::fromMap takes it.
    QVariantList exportMenu(const QVariantMap &args) const;
    // The open points file or B-scan as a workbook ("xlsx") or as CSV text ("csv").
    QCoro::Task<> exportOpenFile(QString format);
    // The open A-scan's or B-scan's chart image, saved as the file's name with ".png".
    QCoro::Task<> exportOpenPng(QByteArray png);

    QCoro::Task<std::optional<CopyTarget>> pickTargetFolder(QString title);
    // The project's files into the target, stopping before the next one once `cancel` is tripped.
    QCoro::Task<std::optional<Written>> copyProject(QString sourceId, QString project, CopyTarget target, CancelToken cancel);
    // The tree's "Save project to PC": pick, ask before replacing files, copy, notice.
    QCoro::Task<> saveProjectToPc(QString sourceId, QString project);
    // Every project of the source into one folder, asking once before replacing files.
    // The files copied; nothing when it failed, a dialog was cancelled or
    // cancelTask stopped it (that notice is set here, counting every project).
    QCoro::Task<std::optional<int>> saveAllProjects(QString sourceId);
    // saveAllProjects with its notice.
    QCoro::Task<> saveAllProjectsNotify(QString sourceId);

    // Stops the exports and copies running now; later ones run as usual.
    void cancelTask();
    // Opens the folder of the notice in the desktop's file manager; a failure goes to the error line.
    QCoro::Task<> showNoticeFolder();

private:
    void notifyStopped(const Written &written);
    QList<CopyTarget> copyTargets() const;
    // True when copying `projects` replaces no file in the target or the user agreed to it.
    QCoro::Task<bool> mayReplace(QString sourceId, QStringList projects, CopyTarget target);
    // Saves what `bytes` makes (a task already running) through the save dialog with the
    // busy flag; a failure, in the making too, goes to the error line.
    QCoro::Task<> saveWhileBusy(QString name, QCoro::Task<QByteArray> bytes);
    // The file's bytes: the open file's when it keeps them, else read from the source.
    QCoro::Task<QByteArray> bytesOf(std::shared_ptr<StorageSource> source, StorageBrowser::Selection section, QString name);
    // The open points file or B-scan as a workbook, or as CSV text.
    QCoro::Task<QByteArray> measurementExport(StorageBrowser::OpenFile open, std::shared_ptr<StorageSource> source, bool csv);
    // The notice of one file saved at `path`, offering its folder.
    void notifySaved(const QString &path);

    HostCommands &m_commands;
    StorageBrowser &m_browser;
    Chooser m_chooser;
    Confirm m_confirm;
    // Taken by each export and copy as it starts; replaced once cancelled.
    CancelToken m_cancel;
};
