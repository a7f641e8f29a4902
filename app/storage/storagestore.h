// SPDX-License-Identifier: MIT
#pragma once

#include "columnwidths.h"
#include "completion.h"
#include "storagebrowser.h"
#include "storagetransfers.h"
#include "v2client.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <qcoroqmltask.h>

class ConnectionManager;
class HostCommands;
class KeyValueStore;

// The storage browser: every open source, the selected section with its files,
// the open file, and the lines the workspace shows. Operations catch their own
// failures and show them in `error`; none throws. Its export and copy flows
// (`transfers`) reach it as their StorageBrowser.
class StorageStore : public QObject, public StorageBrowser
{
    Q_OBJECT
    Q_PROPERTY(QVariantList sources READ sourcesValue NOTIFY sourcesChanged)
    Q_PROPERTY(QVariantMap projects READ projectsValue NOTIFY projectsChanged)
    Q_PROPERTY(QVariantMap expanded READ expandedValue NOTIFY expandedChanged)
    Q_PROPERTY(QVariant selection READ selectionValue NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList files READ filesValue NOTIFY filesChanged)
    Q_PROPERTY(bool filesLoading READ filesLoading NOTIFY filesLoadingChanged)
    Q_PROPERTY(QStringList checked READ checked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(QVariant open READ openValue NOTIFY openChanged)
    // `open` as a list of none or one: a model whose file reaches its delegate without a copy.
    Q_PROPERTY(QVariantList openList READ openList NOTIFY openChanged)
    Q_PROPERTY(QVariant error READ errorValue NOTIFY errorChanged)
    Q_PROPERTY(QVariant notice READ noticeValue NOTIFY noticeChanged)
    // The folder the notice's files went to, which its line offers to open; empty for none.
    Q_PROPERTY(QString noticeFolder READ noticeFolder NOTIFY noticeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QVariant task READ taskValue NOTIFY taskChanged)
    Q_PROPERTY(bool mscBlocked READ mscBlocked WRITE setMscBlocked NOTIFY mscBlockedChanged)
    Q_PROPERTY(bool mscBanner READ mscBanner NOTIFY mscBannerChanged)
    Q_PROPERTY(bool canOpenFolder READ canOpenFolder CONSTANT)
    Q_PROPERTY(int treeWidth READ treeWidth NOTIFY columnWidthsChanged)
    Q_PROPERTY(int filesWidth READ filesWidth NOTIFY columnWidthsChanged)

public:
    struct Confirm
    {
        QString title;
        QString text;
    };

    // A change run by `mutate`; its answer is the operation's result (a name, a count).
    using Change = std::function<QCoro::Task<QVariant>(StorageSource &)>;

    static inline const QString kColumnsKey = QStringLiteral("vlm.storage.cols");
    static inline const QString kDeviceId = QStringLiteral("device");
    static inline const QString kFolderPrefix = QStringLiteral("folder:");

    // `settings` keeps the column widths; without it the defaults apply and nothing is stored.
    StorageStore(HostCommands &commands, KeyValueStore *settings = nullptr, QObject *parent = nullptr);
    ~StorageStore() override;

    // New points files in folders without one take the connected gauge's serial id.
    void setSerialHint(std::function<std::optional<QString>()> hint) { m_serialHint = std::move(hint); }
    // Follows the manager's connection with syncDevice and takes the serial hint from it.
    void attach(ConnectionManager &manager);

    // The export and copy flows.
    StorageTransfers &transfers() { return m_transfers; }

    const QList<SourceRecord> &sources() const override { return m_sources; }
    QList<ProjectEntry> projects(const QString &id) const { return m_projects.value(id); }
    bool isExpanded(const QString &key) const;
    const std::optional<Selection> &selection() const override { return m_selection; }
    const QList<FileEntry> &files() const { return m_files; }
    bool filesLoading() const { return m_filesLoading; }
    QStringList checked() const { return m_checked; }
    const std::optional<OpenFile> &openFile() const override { return m_open; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    QString noticeFolder() const override { return m_noticeFolder; }
    bool busy() const override { return m_busy; }
    const std::optional<Task> &task() const { return m_task; }
    bool mscBlocked() const { return m_mscBlocked; }
    // The USB-drive banner: the flag, or the gauge's drive on while its section is selected over USB.
    bool mscBanner() const;
    bool canOpenFolder() const { return true; }
    int treeWidth() const { return m_columns.tree; }
    int filesWidth() const { return m_columns.files; }

    Q_INVOKABLE void setChecked(const QStringList &names);
    Q_INVOKABLE void clearError() { setError(std::nullopt); }
    Q_INVOKABLE void clearNotice() { setNotice(std::nullopt); }
    Q_INVOKABLE void setMscBlocked(bool blocked);
    Q_INVOKABLE void setExpanded(const QString &key, bool open) override;
    Q_INVOKABLE void toggleExpanded(const QString &key) { setExpanded(key, !isExpanded(key)); }
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void closeFile();
    // Stores the widths (clamped to the columns' minimums).
    Q_INVOKABLE void setColumnWidths(int tree, int files);

    // Sources and their trees.
    QCoro::Task<> init();
    QCoro::Task<> openFolder(QString title = QString()) override;
    QCoro::Task<> close(QString id);
    QCoro::Task<> loadProjects(QString id) override;
    QCoro::Task<> refreshSource(QString id);
    // The gauge source follows the connection's protocol v2 client (absent: none).
    QCoro::Task<> syncDevice(V2ClientPtr client, QString label = {});

    // The selected section and the open file.
    QCoro::Task<> select(Selection selection);
    QCoro::Task<> loadFiles();
    QCoro::Task<> openFile(QString name);

    // The banner's action: the gauge's USB drive off until the connection ends.
    QCoro::Task<> turnOffUsbDrive();

    // Every change: busy flag, error line or USB-drive flag, then the source is read again.
    QCoro::Task<std::optional<QVariant>> mutate(QString id, Change change);
    QCoro::Task<> makeCurrent(QString id, QString project);
    QCoro::Task<> makeActive(QString name);

    // The dialogs' defaults, validators and confirmations.
    Q_INVOKABLE QString newProjectDefault(const QString &id) const;
    Q_INVOKABLE QString newFileDefault() const;
    // The rule's message for the entered text, empty when acceptable.
    Q_INVOKABLE static QString projectNameProblem(const QString &text);
    Q_INVOKABLE static QString fileNameProblem(const QString &text);
    static Confirm deleteProjectConfirm(const QString &name);
    static Confirm deleteFilesConfirm(const QStringList &names);

    // The dialogs' changes; names are the dialogs' trimmed texts.
    QCoro::Task<std::optional<QString>> createProject(QString id, QString name);
    QCoro::Task<> renameProject(QString id, QString oldName, QString newName);
    QCoro::Task<> deleteProject(QString id, QString name);
    QCoro::Task<std::optional<QString>> createFile(QString name);
    QCoro::Task<> renameFile(QString oldName, QString newName);
    QCoro::Task<> deleteFiles(QStringList names);
    // Deletes a record of the open points file read with `expectedCount` records.
    QCoro::Task<> deleteRecord(int index, int expectedCount);

    // "No project" for the root, else the name.
    Q_INVOKABLE static QString displayName(const QString &project);

    // QML entry points: each runs the operation of the same name; the task
    // answers when it has ended (its failure is already on the error line).
    Q_INVOKABLE QCoro::QmlTask initQml();
    Q_INVOKABLE QCoro::QmlTask openFolderQml();
    Q_INVOKABLE QCoro::QmlTask closeQml(const QString &id);
    Q_INVOKABLE QCoro::QmlTask loadProjectsQml(const QString &id);
    Q_INVOKABLE QCoro::QmlTask selectQml(const QString &sourceId, const QString &project, const QString &kind);
    Q_INVOKABLE QCoro::QmlTask loadFilesQml();
    Q_INVOKABLE QCoro::QmlTask openFileQml(const QString &name);
    Q_INVOKABLE QCoro::QmlTask turnOffUsbDriveQml();
    Q_INVOKABLE QCoro::QmlTask makeCurrentQml(const QString &id, const QString &project);
    Q_INVOKABLE QCoro::QmlTask makeActiveQml(const QString &name);
    Q_INVOKABLE QCoro::QmlTask createProjectQml(const QString &id, const QString &name);
    Q_INVOKABLE QCoro::QmlTask renameProjectQml(const QString &id, const QString &oldName, const QString &newName);
    Q_INVOKABLE QCoro::QmlTask deleteProjectQml(const QString &id, const QString &name);
    Q_INVOKABLE QCoro::QmlTask createFileQml(const QString &name);
    Q_INVOKABLE QCoro::QmlTask renameFileQml(const QString &oldName, const QString &newName);
    Q_INVOKABLE QCoro::QmlTask deleteFilesQml(const QStringList &names);
    Q_INVOKABLE QCoro::QmlTask deleteRecordQml(int index, int expectedCount);
    Q_INVOKABLE QCoro::QmlTask saveToPcQml(const QString &name);
    // `request`: {sourceId, prj, kind, mode, names (absent: the whole section)}.
    Q_INVOKABLE QCoro::QmlTask exportXlsxNotifyQml(const QVariantMap &request);
    // "xlsx" or "csv".
    Q_INVOKABLE QCoro::QmlTask exportOpenFileQml(const QString &format);
    Q_INVOKABLE QCoro::QmlTask exportOpenPngQml(const QByteArray &png);
    Q_INVOKABLE QCoro::QmlTask saveProjectToPcQml(const QString &sourceId, const QString &project);
    Q_INVOKABLE QCoro::QmlTask saveAllProjectsNotifyQml(const QString &sourceId);
    // Opens the notice's folder in the desktop's file manager.
    Q_INVOKABLE QCoro::QmlTask showNoticeFolderQml();
    // The progress line's Cancel: the running export or copy stops before its next file;
    // others that show progress there follow cancelRequested.
    Q_INVOKABLE void cancelTask();
    // exportMenuItems for QML: `args` {sourceId, prj, kind, names?, count, book, files}
    // gives [{label, enabled, request}] with `request` as exportXlsxNotifyQml takes it.
    Q_INVOKABLE QVariantList exportMenu(const QVariantMap &args) const;
    // The dialogs' texts: {title, text}.
    Q_INVOKABLE QVariantMap deleteProjectConfirmText(const QString &name) const;
    Q_INVOKABLE QVariantMap deleteFilesConfirmText(const QStringList &names) const;

    // Resolves once no refresh started by a gauge event is running.
    QCoro::Task<> idle();

signals:
    void sourcesChanged();
    void projectsChanged();
    void expandedChanged();
    void selectionChanged();
    void filesChanged();
    void filesLoadingChanged();
    void checkedChanged();
    void openChanged();
    void errorChanged();
    void noticeChanged();
    void busyChanged();
    void taskChanged();
    void mscBlockedChanged();
    void mscBannerChanged();
    void columnWidthsChanged();
    void cancelRequested();

private:
    // Stores `value` and announces it, unless nothing changes.
    template<typename T>
    void assign(T &member, T value, void (StorageStore::*changed)())
    {
        if (member == value)
            return;
        member = std::move(value);
        emit(this->*changed)();
    }

    SourceRecord *record(const QString &id);
    void addFolderSource(const QString &root);
    bool selectionOn(const QString &id) const { return m_selection && m_selection->sourceId == id; }
    QCoro::Task<> reloadAfterChange(QString id);
    QCoro::Task<> rereadOpen();
    void startRefresh(QString id);
    // Runs a refresh without awaiting it; idle() waits for it.
    void startRefreshTask(QCoro::Task<> task);

    void setError(std::optional<QString> error);
    void setErrorFrom(const std::exception_ptr &failure) override;
    void setNotice(std::optional<QString> notice) override;
    void setNoticeIn(QString notice, QString folder) override;
    void setBusy(bool busy) override;
    void setTask(std::optional<Task> task) override;
    void setFiles(QList<FileEntry> files);
    void setFilesLoading(bool loading);
    void setOpen(std::optional<OpenFile> open);
    void setSelection(std::optional<Selection> selection);
    void loadColumnWidths();

    QVariantList sourcesValue() const;
    QVariantMap projectsValue() const;
    QVariantMap expandedValue() const;
    QVariant selectionValue() const;
    QVariantList filesValue() const;
    QVariant openValue() const;
    QVariantList openList() const;
    QVariant errorValue() const;
    QVariant noticeValue() const;
    QVariant taskValue() const;

    HostCommands &m_commands;
    KeyValueStore *m_settings;
    std::function<std::optional<QString>()> m_serialHint;

    bool m_initDone = false;
    QList<SourceRecord> m_sources;
    QHash<QString, QList<ProjectEntry>> m_projects;
    QHash<QString, bool> m_expanded;
    std::optional<Selection> m_selection;
    // A new value for every selection and every file listing: only the latest listing answers.
    quint64 m_listingSerial = 0;
    quint64 m_openSerial = 0; // a new value for every openFile and closeFile: drops stale reads
    QList<FileEntry> m_files;
    bool m_filesLoading = false;
    QStringList m_checked;
    std::optional<OpenFile> m_open;
    // A new value for every file set open, read again included: a points file's rows
    // reach the views outside `open`, whose value must still change for them.
    quint64 m_openVersion = 0;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    QString m_noticeFolder;
    bool m_busy = false;
    std::optional<Task> m_task;
    bool m_mscBlocked = false;
    ColumnWidths m_columns;

    V2ClientPtr m_deviceClient;
    QList<Remover> m_deviceSubscriptions;
    int m_refreshing = 0;
    QList<Completion<>> m_idleWaiters;
    QPointer<ConnectionManager> m_manager;
    QList<QMetaObject::Connection> m_managerConnections;
    StorageTransfers m_transfers;
};
