// SPDX-License-Identifier: MIT
#include "storagestore.h"

#include "connectionmanager.h"
#include "detachedtask.h"
#include "devicestoragesource.h"
#include "folderstoragesource.h"
#include "hostcommands.h"
#include "hostfolderfs.h"
#include "keyvaluestore.h"
#include "localization.h"
#include "storageerror.h"
#include "storagenames.h"

#include <QPointer>
#include <algorithm>

namespace {

// The two state strings a SourceRecord can hold. loadProjects moves a source between them, and
// sourcesValue publishes the current one.
const QString kReady = QStringLiteral("ready");
const QString kError = QStringLiteral("error");

// An absent optional becomes an invalid QVariant, so QML can tell "no value" apart from an empty
// string.
QVariant optionalValue(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

// Finds a project by name. With ignoreCase the names are compared through sameName, the
// Ukrainian-locale lower-cased comparison. refreshSource passes true, so a case-only rename made
// outside keeps the selection. reloadAfterChange passes false, so after this store's own change
// the exact name must still be listed.
bool listsProject(const QList<ProjectEntry> &projects, const QString &name, bool ignoreCase)
{
    return std::any_of(projects.begin(), projects.end(), [&](const ProjectEntry &entry) {
        return ignoreCase ? sameName(entry.name, name) : entry.name == name;
    });
}

// An exact, case-sensitive match on the file name. It decides which checked names survive a
// listing and whether the open file is still listed.
bool listsFile(const QList<FileEntry> &files, const QString &name)
{
    return std::any_of(files.begin(), files.end(), [&](const FileEntry &entry) { return entry.name == name; });
}

} // namespace

// m_transfers gets both the command channel and this store. Saved column widths are loaded here,
// so they are in place before attach or init runs.
StorageStore::StorageStore(HostCommands &commands, KeyValueStore *settings, QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_settings(settings)
    , m_transfers(commands, *this)
{
    loadColumnWidths();
}

// Undoes each device-event subscription and each manager connection that attach and syncDevice
// made, before the store goes away.
StorageStore::~StorageStore()
{
    for (const Remover &remove : std::as_const(m_deviceSubscriptions))
        remove();
    for (const auto &connection : std::as_const(m_managerConnections))
        QObject::disconnect(connection);
}

// Keeps the manager and rebuilds the device source whenever identity, status or info change. sync
// also runs once at the end of attach, so a gauge that is already connected appears without
// waiting for a signal. Several signals in a row are harmless, because syncDevice returns early
// when the same client is already shown.
void StorageStore::attach(ConnectionManager &manager)
{
    m_manager = &manager;
    // Folder sources read this hint each time they need it. It yields nothing until the manager
    // knows a non-empty serial id.
    m_serialHint = [this]() -> std::optional<QString> {
        if (!m_manager || !m_manager->identity() || m_manager->identity()->serialId.isEmpty())
            return std::nullopt;
        return m_manager->identity()->serialId;
    };
    // Each sync runs as a refresh task, so it is counted in m_refreshing and idle() waits for it.
    auto sync = [this] {
        if (m_manager)
            startRefreshTask(syncDevice(m_manager->v2()));
    };
    m_managerConnections.append(connect(&manager, &ConnectionManager::identityChanged, this, sync));
    m_managerConnections.append(connect(&manager, &ConnectionManager::statusChanged, this, sync));
    m_managerConnections.append(connect(&manager, &ConnectionManager::infoChanged, this, sync));
    // The banner reads both the msc flag in info and the transport kind, so both signals must
    // notify it.
    m_managerConnections.append(connect(&manager, &ConnectionManager::infoChanged, this, &StorageStore::mscBannerChanged));
    m_managerConnections.append(
        connect(&manager, &ConnectionManager::transportKindChanged, this, &StorageStore::mscBannerChanged));
    sync();
    emit mscBannerChanged();
}

// ---- fields ---------------------------------------------------------------------

StorageStore::SourceRecord *StorageStore::record(const QString &id)
{
    // Gives non-const access through the const lookup. The pointer points into m_sources and is
    // valid only until that list changes, so it must be fetched again after any await, as
    // loadProjects does.
    return const_cast<SourceRecord *>(sourceRecord(id));
}

bool StorageStore::isExpanded(const QString &key) const
{
    // Sources are open unless closed; projects closed unless opened.
    const auto found = m_expanded.constFind(key);
    // A key with no stored state falls back to a default. A key that names a source counts as
    // open; any other key, such as a project key "sourceId/project", counts as closed.
    return found != m_expanded.constEnd() ? found.value() : sourceRecord(key) != nullptr;
}

void StorageStore::setExpanded(const QString &key, bool open)
{
    // Only a real change of an explicitly stored value is skipped. A first explicit value is
    // always stored and signalled, even when it matches the default.
    if (m_expanded.contains(key) && m_expanded.value(key) == open)
        return;
    m_expanded.insert(key, open);
    emit expandedChanged();
}

void StorageStore::setChecked(const QStringList &names)
{
    assign(m_checked, names, &StorageStore::checkedChanged);
}

void StorageStore::setMscBlocked(bool blocked)
{
    // mscBannerChanged is emitted on every call, whatever assign did, because the banner is
    // derived from this flag and from other state.
    assign(m_mscBlocked, blocked, &StorageStore::mscBlockedChanged);
    emit mscBannerChanged();
}

bool StorageStore::mscBanner() const
{
    // The banner shows in two cases. One is when a device change was refused with detail "msc".
    // The other is when the device source holds the selection while the gauge reports msc on over
    // any transport other than BLE.
    const bool gaugeDriveOn = m_manager && selectionOn(kDeviceId) && m_manager->info() && m_manager->info()->msc
        && m_manager->transportKind() != TransportKind::Ble;
    return m_mscBlocked || gaugeDriveOn;
}

void StorageStore::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    emit errorChanged();
}

// storageErrorText turns the captured exception into display text. Every catch in this store
// funnels through here, so failures end up in m_error instead of leaving the coroutine.
void StorageStore::setErrorFrom(const std::exception_ptr &failure)
{
    setError(storageErrorText(failure));
}

// A plain notice clears the stored folder, so it never carries the folder of an earlier notice.
void StorageStore::setNotice(std::optional<QString> notice)
{
    m_notice = std::move(notice);
    m_noticeFolder.clear();
    emit noticeChanged();
}

// Stores a notice together with the folder it refers to. Both are kept until the next notice
// replaces them.
void StorageStore::setNoticeIn(QString notice, QString folder)
{
    m_notice = std::move(notice);
    m_noticeFolder = std::move(folder);
    emit noticeChanged();
}

void StorageStore::setBusy(bool busy)
{
    assign(m_busy, busy, &StorageStore::busyChanged);
}

void StorageStore::setTask(std::optional<Task> task)
{
    // Clearing an already empty task emits nothing. Setting a task always emits, so each progress
    // update of done or total reaches QML.
    if (!task && !m_task)
        return;
    m_task = std::move(task);
    emit taskChanged();
}

void StorageStore::setFiles(QList<FileEntry> files)
{
    m_files = std::move(files);
    emit filesChanged();
}

void StorageStore::setFilesLoading(bool loading)
{
    assign(m_filesLoading, loading, &StorageStore::filesLoadingChanged);
}

// m_openVersion grows on every real change, including a reread of the same file, so openValue's
// "version" differs each time. Clearing when nothing is open is a no-op and keeps the version.
void StorageStore::setOpen(std::optional<OpenFile> open)
{
    if (!open && !m_open)
        return;
    m_open = std::move(open);
    ++m_openVersion;
    emit openChanged();
}

void StorageStore::setSelection(std::optional<Selection> selection)
{
    m_selection = std::move(selection);
    // Raising the listing serial makes any listFiles still in flight for the old selection drop
    // its answer. The banner is emitted too, because it depends on whether the device source is
    // selected.
    ++m_listingSerial;
    emit selectionChanged();
    emit mscBannerChanged();
}

// Resets everything tied to the selected section: selection, listing, loading flag, checked names
// and open file. Here m_openSerial is not raised, but a pending openFile still drops its bytes
// because the selection it captured no longer matches.
void StorageStore::clearSelection()
{
    if (m_selection)
        setSelection(std::nullopt);
    if (!m_files.isEmpty())
        setFiles({});
    setFilesLoading(false);
    setChecked({});
    setOpen(std::nullopt);
}

void StorageStore::closeFile()
{
    // Raising the serial first makes a readFile still in flight in openFile discard both its bytes
    // and its error.
    ++m_openSerial;
    setOpen(std::nullopt);
}

// ---- column widths --------------------------------------------------------------

void StorageStore::loadColumnWidths()
{
    // Without a settings store, or without a saved value, the widths keep their defaults.
    if (!m_settings)
        return;
    const std::optional<QString> stored = m_settings->read(kColumnsKey);
    if (!stored)
        return;
    m_columns = ColumnWidths::fromJson(*stored);
}

void StorageStore::setColumnWidths(int tree, int files)
{
    // Widths are raised to their minimums with atLeastMinimum, then signalled and saved as JSON
    // under kColumnsKey.
    m_columns = ColumnWidths::atLeastMinimum(tree, files);
    emit columnWidthsChanged();
    if (!m_settings)
        return;
    m_settings->write(kColumnsKey, m_columns.toJson());
}

// ---- sources --------------------------------------------------------------------

void StorageStore::addFolderSource(const QString &root)
{
    // The id is kFolderPrefix plus the root; init and openFolder use it to spot a folder already
    // added. The hint forwards to m_serialHint at call time, so folders added before attach get a
    // serial once a manager is attached.
    FolderStorageSource::Options options;
    options.id = kFolderPrefix + root;
    options.label = FolderStorageSource::labelForRoot(root);
    options.serialHint = [this]() -> std::optional<QString> {
        return m_serialHint ? m_serialHint() : std::nullopt;
    };
    SourceRecord source;
    source.id = options.id;
    source.label = options.label;
    source.kind = QStringLiteral("folder");
    source.state = kReady;
    source.root = root;
    // Each folder source reads through a HostFolderFs bound to the host command channel and this
    // root. Folder sources are appended, while syncDevice prepends the device source.
    source.source = std::make_shared<FolderStorageSource>(std::make_shared<HostFolderFs>(m_commands, root), options);
    m_sources.append(std::move(source));
    emit sourcesChanged();
}

QCoro::Task<> StorageStore::init()
{
    // Runs once per store. A second call returns at once, even if the first failed or is still
    // running.
    if (m_initDone)
        co_return;
    m_initDone = true;
    try {
        const QVariantMap none;
        // folder_roots answers the remembered roots, and roots already present are skipped. If
        // this call fails, the error is shown, but the projects of sources already present still
        // load.
        const QVariant roots = co_await m_commands.invoke(QStringLiteral("folder_roots"), none);
        for (const QString &root : roots.toStringList()) {
            if (!sourceRecord(kFolderPrefix + root))
                addFolderSource(root);
        }
    } catch (...) {
        setErrorFrom(std::current_exception());
    }
    // The ids are copied first because each loadProjects awaits, and m_sources may change
    // meanwhile. Sources are listed one after another, not in parallel.
    QStringList ready;
    for (const SourceRecord &source : std::as_const(m_sources)) {
        if (source.state == kReady)
            ready.append(source.id);
    }
    for (const QString &id : std::as_const(ready))
        co_await loadProjects(id);
}

// The title is sent only when it is non-empty. A null answer means the picker was cancelled, and
// nothing changes. A folder that is already open is not added twice, but it is expanded and its
// projects are listed again.
QCoro::Task<> StorageStore::openFolder(QString title)
{
    QString id;
    try {
        QVariantMap args;
        if (!title.isEmpty())
            args.insert(QStringLiteral("title"), title);
        const QVariant picked = co_await m_commands.invoke(QStringLiteral("folder_pick"), args);
        if (picked.isNull())
            co_return;
        const QString root = picked.toString();
        id = kFolderPrefix + root;
        if (!sourceRecord(id))
            addFolderSource(root);
        setExpanded(id, true);
    } catch (...) {
        setErrorFrom(std::current_exception());
        co_return;
    }
    // loadProjects records its own failure on the source, so it stays outside the try.
    co_await loadProjects(id);
}

QCoro::Task<> StorageStore::close(QString id)
{
    // Root and kind are copied before removeIf, because removeIf destroys the record this pointer
    // refers to.
    const SourceRecord *source = sourceRecord(id);
    if (!source)
        co_return;
    const QString root = source->root;
    const bool folder = source->kind == QLatin1String("folder");
    m_sources.removeIf([&](const SourceRecord &entry) { return entry.id == id; });
    emit sourcesChanged();
    // The closed source's projects, selection and open file are dropped in that order. Only folder
    // sources go on to send folder_forget with their root; a device source stops here.
    if (m_projects.remove(id))
        emit projectsChanged();
    if (selectionOn(id))
        clearSelection();
    if (m_open && m_open->sourceId == id)
        closeFile();
    if (!folder)
        co_return;
    try {
        const QVariantMap args{{QStringLiteral("root"), root}};
        co_await m_commands.invoke(QStringLiteral("folder_forget"), args);
    } catch (...) {
        setErrorFrom(std::current_exception());
    }
}

QCoro::Task<> StorageStore::loadProjects(QString id)
{
    // The shared pointer keeps the source alive across the await. Afterwards the record is looked
    // up again and compared with it, so an answer for a source that was closed or replaced is
    // thrown away.
    const std::shared_ptr<StorageSource> source = sourceOf(id);
    if (!source)
        co_return;
    std::optional<QList<ProjectEntry>> listed;
    std::optional<QString> failure;
    try {
        listed = co_await source->listProjects();
    } catch (...) {
        failure = storageErrorText(std::current_exception());
    }
    SourceRecord *current = record(id);
    if (!current || current->source != source) // closed or replaced meanwhile
        co_return;
    // On success, the listing replaces the source's projects and clears its error. On failure, the
    // old projects stay in m_projects and only the state and error change. sourcesChanged fires in
    // both cases.
    if (listed) {
        m_projects.insert(id, *listed);
        current->state = kReady;
        current->error.reset();
        emit projectsChanged();
    } else {
        current->state = kError;
        current->error = failure;
    }
    emit sourcesChanged();
}

// Reloads the projects. Only if this source holds the selection does it continue: the selection is
// kept when its project is still listed (case-blind), then the files are listed and the open file
// is reread. If the project has vanished, the selection is cleared.
QCoro::Task<> StorageStore::refreshSource(QString id)
{
    co_await loadProjects(id);
    if (!selectionOn(id))
        co_return;
    if (!listsProject(m_projects.value(id), m_selection->project, true)) {
        clearSelection();
        co_return;
    }
    co_await loadFiles();
    co_await rereadOpen();
}

QCoro::Task<> StorageStore::syncDevice(V2ClientPtr client, QString label)
{
    // If the same client is already shown, nothing happens. Otherwise the old device source, its
    // subscriptions, projects, selection and open file are all removed before a new source is
    // built, so a new client inherits nothing. A null or unsupported client leaves no device
    // source at all.
    const SourceRecord *existing = sourceRecord(kDeviceId);
    if (existing && m_deviceClient && m_deviceClient == client)
        co_return;

    for (const Remover &remove : std::as_const(m_deviceSubscriptions))
        remove();
    m_deviceSubscriptions.clear();
    m_deviceClient.reset();
    if (existing) {
        m_sources.removeIf([](const SourceRecord &entry) { return entry.id == kDeviceId; });
        emit sourcesChanged();
        if (m_projects.remove(kDeviceId))
            emit projectsChanged();
        if (selectionOn(kDeviceId))
            clearSelection();
        if (m_open && m_open->sourceId == kDeviceId)
            closeFile();
    }
    // The msc block belongs to the previous device, so it is cleared on every rebuild.
    setMscBlocked(false);

    if (!client || !DeviceStorageSource::supports(*client))
        co_return;

    auto source = std::make_shared<DeviceStorageSource>(client);
    SourceRecord record;
    record.id = kDeviceId;
    // A non-empty label argument wins over the source's own label; attach calls without one.
    record.label = label.isEmpty() ? source->label() : label;
    record.kind = QStringLiteral("device");
    record.state = kReady;
    record.source = source;
    // Prepended, so the device source is listed first, and it is expanded at once.
    m_sources.prepend(std::move(record));
    m_deviceClient = client;
    emit sourcesChanged();
    setExpanded(kDeviceId, true);

    // Store and select events from the gauge each start a full refresh of the device source. These
    // refreshes are counted for idle() like any other.
    m_deviceSubscriptions.append(client->onStore([this](const StoreEvent &) { startRefresh(kDeviceId); }));
    m_deviceSubscriptions.append(client->onSelect([this](const SelectEvent &) { startRefresh(kDeviceId); }));
    co_await loadProjects(kDeviceId);
}

void StorageStore::startRefresh(QString id)
{
    startRefreshTask(refreshSource(std::move(id)));
}

void StorageStore::startRefreshTask(QCoro::Task<> task)
{
    // m_refreshing counts refresh tasks still running. The QPointer lets the detached coroutine
    // notice that the store was destroyed and then touch nothing. A failure inside the task
    // becomes m_error rather than escaping the detached run.
    ++m_refreshing;
    QPointer<StorageStore> self(this);
    auto run = [](QPointer<StorageStore> self, QCoro::Task<> task) -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            if (self)
                self->setErrorFrom(std::current_exception());
        }
        if (!self)
            co_return;
        if (--self->m_refreshing == 0) {
            // The waiters are taken out of the list before they are completed, so the list is
            // empty whatever the resumed code does.
            const auto waiters = std::exchange(self->m_idleWaiters, {});
            for (const Completion<> &waiter : waiters)
                waiter.complete();
        }
    };
    startDetached(run(self, std::move(task)));
}

// Returns at once when no refresh is running. Otherwise it parks a Completion that the last
// finishing refresh completes; a refresh started before the count reaches zero delays it further.
QCoro::Task<> StorageStore::idle()
{
    if (m_refreshing == 0)
        co_return;
    Completion<> done;
    m_idleWaiters.append(done);
    co_await done;
}

// ---- selection and files --------------------------------------------------------

QCoro::Task<> StorageStore::select(Selection selection)
{
    // Picking a different section clears the checked names, the open file and the old listing
    // before the new listing arrives. Re-selecting the same section keeps them and simply lists
    // again.
    if (!m_selection || !(*m_selection == selection)) {
        setChecked({});
        closeFile();
        if (!m_files.isEmpty())
            setFiles({});
    }
    setSelection(selection);
    co_await loadFiles();
}

QCoro::Task<> StorageStore::loadFiles()
{
    const std::optional<SelectedSource> selected = selectedSource();
    if (!selected)
        co_return;
    const auto &[selection, source] = *selected;
    // The serial is compared again after the await, and any later setSelection or loadFiles raises
    // it. Only the newest listing writes m_files, and the loading flag is left for that listing to
    // clear. Checked names that are no longer listed are dropped: with {a.csv, b.csv} checked and
    // a listing of {a.csv}, {a.csv} stays checked. A failed listing empties the files and shows
    // the error.
    const quint64 serial = ++m_listingSerial;
    setFilesLoading(true);
    std::optional<QList<FileEntry>> files;
    std::exception_ptr failure;
    try {
        files = co_await source->listFiles(selection.project, selection.kind);
    } catch (...) {
        failure = std::current_exception();
    }
    if (serial != m_listingSerial) // a newer selection or listing owns the files now
        co_return;
    if (files) {
        QStringList kept;
        for (const QString &name : std::as_const(m_checked)) {
            if (listsFile(*files, name))
                kept.append(name);
        }
        setFiles(std::move(*files));
        setChecked(kept);
    } else {
        setFiles({});
        setErrorFrom(failure);
    }
    setFilesLoading(false);
}

QCoro::Task<> StorageStore::openFile(QString name)
{
    const std::optional<SelectedSource> selected = selectedSource();
    if (!selected)
        co_return;
    const auto &[selection, source] = *selected;
    // The newest open wins. For example, open A (serial 1), then B (serial 2): if A's read
    // finishes last, 1 differs from 2 and A is dropped. An error is shown only for the newest
    // read.
    const quint64 read = ++m_openSerial;
    try {
        QByteArray data = co_await source->readFile(selection.project, selection.kind, name);
        // A later open, a close or another section owns the view now.
        if (read != m_openSerial || m_selection != selection)
            co_return;
        setOpen(OpenFile::fromBytes(selection, name, std::move(data)));
    } catch (...) {
        if (read == m_openSerial)
            setErrorFrom(std::current_exception());
    }
}

// Reads the open file again while it is listed, else closes it.
QCoro::Task<> StorageStore::rereadOpen()
{
    // The open file is copied because closeFile or setOpen may replace m_open during the read.
    if (!m_open)
        co_return;
    const OpenFile open = *m_open;
    // "Listed" means the selection still shows the same section and the current listing holds the
    // name. If it is not listed, or its source is gone, the file is closed instead of reread.
    const bool listed = m_selection && m_selection->sourceId == open.sourceId && m_selection->project == open.project
        && m_selection->kind == open.kind && listsFile(m_files, open.name);
    const std::shared_ptr<StorageSource> source = sourceOf(open.sourceId);
    if (!listed || !source) {
        closeFile();
        co_return;
    }
    try {
        QByteArray data = co_await source->readFile(open.project, open.kind, open.name);
        const Selection section{open.sourceId, open.project, open.kind};
        // The bytes are applied only if the same file in the same section is still open after the
        // read. A failed read shows the error and leaves the old contents open.
        if (isOpen(section, open.name))
            setOpen(OpenFile::fromBytes(section, open.name, std::move(data)));
    } catch (...) {
        setErrorFrom(std::current_exception());
    }
}

// ---- changes --------------------------------------------------------------------

QCoro::Task<std::optional<QVariant>> StorageStore::mutate(QString id, Change change)
{
    // Runs one change against a source and returns the change's value, or nothing when the source
    // is gone or the change threw. A successful device change clears the msc block. A refusal with
    // code "denied" and detail "msc" raises the banner instead of an error message. Busy covers
    // only the change itself. The reload runs even after a failure, so the view shows the source's
    // real state.
    const std::shared_ptr<StorageSource> source = sourceOf(id);
    if (!source)
        co_return std::nullopt;
    setBusy(true);
    std::optional<QVariant> result;
    try {
        result = co_await change(*source);
        if (source->kind() == QLatin1String("device"))
            setMscBlocked(false);
    } catch (const StorageError &error) {
        if (error.code() == QLatin1String("denied") && error.detail() == QStringLiteral("msc"))
            setMscBlocked(true);
        else
            setErrorFrom(std::current_exception());
    } catch (...) {
        setErrorFrom(std::current_exception());
    }
    setBusy(false);
    co_await reloadAfterChange(id);
    co_return result;
}

QCoro::Task<> StorageStore::reloadAfterChange(QString id)
{
    co_await loadProjects(id);
    if (selectionOn(id)) {
        if (listsProject(m_projects.value(id), m_selection->project, false))
            co_await loadFiles();
        else
            clearSelection();
    }
    if (m_open && m_open->sourceId == id)
        co_await rereadOpen();
}

QCoro::Task<> StorageStore::makeCurrent(QString id, QString project)
{
    Change change = [project](StorageSource &source) -> QCoro::Task<QVariant> {
        // selectProject exists only on the device source. A cast to a reference of any other
        // source throws std::bad_cast, which mutate catches like any other failure.
        auto &device = dynamic_cast<DeviceStorageSource &>(source);
        co_await device.selectProject(project);
        co_return QVariant();
    };
    co_await mutate(id, std::move(change));
}

QCoro::Task<> StorageStore::makeActive(QString name)
{
    // Acts on the selected project; with no selection, nothing happens.
    if (!m_selection)
        co_return;
    const QString project = m_selection->project;
    Change change = [project, name](StorageSource &source) -> QCoro::Task<QVariant> {
        auto &device = dynamic_cast<DeviceStorageSource &>(source);
        co_await device.selectFile(project, name);
        co_return QVariant();
    };
    co_await mutate(m_selection->sourceId, std::move(change));
}

// ---- dialogs --------------------------------------------------------------------

QCoro::Task<> StorageStore::turnOffUsbDrive()
{
    // The client is copied, so the same client is used even if syncDevice replaces m_deviceClient
    // meanwhile. After msc is turned off, info is refreshed so mscBanner, which reads info()->msc,
    // can drop.
    const V2ClientPtr client = m_deviceClient;
    if (!client)
        co_return;
    setBusy(true);
    try {
        co_await client->msc(false);
        if (m_manager)
            co_await m_manager->refreshInfo();
        setMscBlocked(false);
    } catch (...) {
        setErrorFrom(std::current_exception());
    }
    setBusy(false);
}

// The default name for a new project is a zero-padded number with no suffix. If nextFreeNumber
// answers 3 for this source's names, the default is "0003".
QString StorageStore::newProjectDefault(const QString &id) const
{
    QStringList names;
    for (const ProjectEntry &project : m_projects.value(id))
        names.append(project.name);
    return numberedName(nextFreeNumber(names, QString()), QString());
}

// Works the same way over the listed files, with ".csv" as the suffix: an answer of 42 gives
// "0042.csv".
QString StorageStore::newFileDefault() const
{
    QStringList names;
    for (const FileEntry &file : m_files)
        names.append(file.name);
    const QString suffix = QStringLiteral(".csv");
    return numberedName(nextFreeNumber(names, suffix), suffix);
}

QString StorageStore::projectNameProblem(const QString &text)
{
    // The check runs on the trimmed text. An empty QString means the name passes; otherwise the
    // text is the message of the first failing rule.
    const std::optional<NameError> problem = validateName(text.trimmed(), NameKind::Project);
    return problem ? nameErrorText(*problem) : QString();
}

QString StorageStore::fileNameProblem(const QString &text)
{
    // ".csv" is added before the check, so "data" and "data.csv" are both judged as "data.csv",
    // and the length rule counts the extension.
    const std::optional<NameError> problem = validateName(withCsvExtension(text.trimmed()), NameKind::File);
    return problem ? nameErrorText(*problem) : QString();
}

StorageStore::Confirm StorageStore::deleteProjectConfirm(const QString &name)
{
    return {translate(QStringLiteral("storage.deleteProject")),
            translate(QStringLiteral("storage.deleteProjectText"), {{QStringLiteral("name"), name}})};
}

StorageStore::Confirm StorageStore::deleteFilesConfirm(const QStringList &names)
{
    // For one file, the title plus its bare name. For more, the count goes in the title and at
    // most eight names are listed, with "…" as a ninth line when there are more: ten names show
    // eight lines and the ellipsis.
    if (names.size() == 1)
        return {translate(QStringLiteral("storage.deleteFile")), names.first()};
    QStringList lines = names.mid(0, 8);
    if (names.size() > 8)
        lines.append(QStringLiteral("…"));
    return {translate(QStringLiteral("storage.deleteFiles"), {{QStringLiteral("n"), names.size()}}),
            lines.join(QLatin1Char('\n'))};
}

// Returns the name the source answers, which can differ from the requested one. The project key
// "id/name" is expanded so the new project shows open. A failed change returns nothing.
QCoro::Task<std::optional<QString>> StorageStore::createProject(QString id, QString name)
{
    Change change = [name](StorageSource &source) -> QCoro::Task<QVariant> {
        co_return QVariant(co_await source.createProject(name));
    };
    const std::optional<QVariant> created = co_await mutate(id, std::move(change));
    if (!created)
        co_return std::nullopt;
    setExpanded(id + QLatin1Char('/') + created->toString(), true);
    co_return created->toString();
}

QCoro::Task<> StorageStore::renameProject(QString id, QString oldName, QString newName)
{
    if (newName == oldName)
        co_return;
    // The selection is captured before the change, because the reload clears it once the old name
    // is no longer listed. If the renamed project was selected, the same section is selected again
    // under the answered name.
    const std::optional<Selection> before = m_selection;
    Change change = [oldName, newName](StorageSource &source) -> QCoro::Task<QVariant> {
        co_return QVariant(co_await source.renameProject(oldName, newName));
    };
    const std::optional<QVariant> renamed = co_await mutate(id, std::move(change));
    if (!renamed || !before || before->sourceId != id || before->project != oldName)
        co_return;
    const Selection renamedSelection{id, renamed->toString(), before->kind};
    co_await select(renamedSelection);
}

QCoro::Task<> StorageStore::deleteProject(QString id, QString name)
{
    Change change = [name](StorageSource &source) -> QCoro::Task<QVariant> {
        co_await source.deleteProject(name);
        co_return QVariant();
    };
    co_await mutate(id, std::move(change));
}

// The section is captured so the new file is opened only if the same section is still shown after
// the change and reload. Otherwise nothing is returned, even though the file exists.
QCoro::Task<std::optional<QString>> StorageStore::createFile(QString name)
{
    if (!m_selection)
        co_return std::nullopt;
    const Selection selection = *m_selection;
    Change change = [project = selection.project, name](StorageSource &source) -> QCoro::Task<QVariant> {
        co_return QVariant(co_await source.createMetr(project, name));
    };
    const std::optional<QVariant> created = co_await mutate(selection.sourceId, std::move(change));
    if (!created || m_selection != selection)
        co_return std::nullopt;
    co_await openFile(created->toString());
    co_return created->toString();
}

QCoro::Task<> StorageStore::renameFile(QString oldName, QString newName)
{
    if (!m_selection || newName == oldName)
        co_return;
    const Selection selection = *m_selection;
    // Whether the file was open is read before the change. The reload closes it, because its old
    // name is no longer listed, so it is reopened under the new name when the section is
    // unchanged.
    const bool wasOpen = isOpen(selection, oldName);
    Change change = [project = selection.project, oldName, newName](StorageSource &source) -> QCoro::Task<QVariant> {
        co_return QVariant(co_await source.renameMetr(project, oldName, newName));
    };
    const std::optional<QVariant> renamed = co_await mutate(selection.sourceId, std::move(change));
    if (renamed && wasOpen && m_selection == selection)
        co_await openFile(renamed->toString());
}

QCoro::Task<> StorageStore::deleteFiles(QStringList names)
{
    if (!m_selection)
        co_return;
    const Selection selection = *m_selection;
    // Files are deleted one at a time in list order. A failure stops the rest, and files already
    // deleted stay deleted.
    Change change = [selection, names](StorageSource &source) -> QCoro::Task<QVariant> {
        for (const QString &name : names)
            co_await source.deleteFile(selection.project, selection.kind, name);
        co_return QVariant();
    };
    co_await mutate(selection.sourceId, std::move(change));
    // The names sent for deletion leave the checked set even if the change failed. The reload has
    // already dropped checked names that are no longer listed.
    QStringList kept = m_checked;
    for (const QString &name : std::as_const(names))
        kept.removeAll(name);
    setChecked(kept);
}

QCoro::Task<> StorageStore::deleteRecord(int index, int expectedCount)
{
    if (!m_open)
        co_return;
    const OpenFile open = *m_open;
    // expectedCount lets the source refuse with "conflict" if the file changed meanwhile. Either
    // way, the reload rereads the open file; the answered count is not used here.
    Change change = [open, index, expectedCount](StorageSource &source) -> QCoro::Task<QVariant> {
        co_return QVariant(co_await source.deleteRecord(open.project, open.name, index, expectedCount));
    };
    co_await mutate(open.sourceId, std::move(change));
}

QString StorageStore::displayName(const QString &project)
{
    return projectDisplayName(project);
}

// ---- QML entry points -----------------------------------------------------------

QCoro::QmlTask StorageStore::initQml() { return init(); }
// Each QML wrapper forwards to its coroutine and hands it to QML as a QmlTask.
QCoro::QmlTask StorageStore::openFolderQml() { return openFolder(); }
QCoro::QmlTask StorageStore::closeQml(const QString &id) { return close(id); }
QCoro::QmlTask StorageStore::loadProjectsQml(const QString &id) { return loadProjects(id); }

QCoro::QmlTask StorageStore::selectQml(const QString &sourceId, const QString &project, const QString &kind)
{
    return select(Selection{sourceId, project, kind});
}

QCoro::QmlTask StorageStore::loadFilesQml() { return loadFiles(); }
QCoro::QmlTask StorageStore::openFileQml(const QString &name) { return openFile(name); }
QCoro::QmlTask StorageStore::turnOffUsbDriveQml() { return turnOffUsbDrive(); }
QCoro::QmlTask StorageStore::makeCurrentQml(const QString &id, const QString &project) { return makeCurrent(id, project); }
QCoro::QmlTask StorageStore::makeActiveQml(const QString &name) { return makeActive(name); }
QCoro::QmlTask StorageStore::createProjectQml(const QString &id, const QString &name) { return createProject(id, name); }

QCoro::QmlTask StorageStore::renameProjectQml(const QString &id, const QString &oldName, const QString &newName)
{
    return renameProject(id, oldName, newName);
}

QCoro::QmlTask StorageStore::deleteProjectQml(const QString &id, const QString &name) { return deleteProject(id, name); }
QCoro::QmlTask StorageStore::createFileQml(const QString &name) { return createFile(name); }
QCoro::QmlTask StorageStore::renameFileQml(const QString &oldName, const QString &newName) { return renameFile(oldName, newName); }
QCoro::QmlTask StorageStore::deleteFilesQml(const QStringList &names) { return deleteFiles(names); }
QCoro::QmlTask StorageStore::deleteRecordQml(int index, int expectedCount) { return deleteRecord(index, expectedCount); }
// Saving to the PC, exports, the notice folder and cancelling are all handled by m_transfers,
// which was built with this store.
QCoro::QmlTask StorageStore::saveToPcQml(const QString &name) { return m_transfers.saveToPc(name); }

namespace {

// Shapes a Confirm into the {title, text} map that QML reads.
QVariantMap confirmValue(const StorageStore::Confirm &confirm)
{
    return {{QStringLiteral("title"), confirm.title}, {QStringLiteral("text"), confirm.text}};
}

} // namespace

QCoro::QmlTask StorageStore::exportXlsxNotifyQml(const QVariantMap &request)
{
    return m_transfers.exportXlsxNotify(StorageTransfers::ExportRequest::fromMap(request));
}

QCoro::QmlTask StorageStore::exportOpenFileQml(const QString &format) { return m_transfers.exportOpenFile(format); }
QCoro::QmlTask StorageStore::exportOpenPngQml(const QByteArray &png) { return m_transfers.exportOpenPng(png); }

QCoro::QmlTask StorageStore::saveProjectToPcQml(const QString &sourceId, const QString &project)
{
    return m_transfers.saveProjectToPc(sourceId, project);
}

QCoro::QmlTask StorageStore::saveAllProjectsNotifyQml(const QString &sourceId)
{
    return m_transfers.saveAllProjectsNotify(sourceId);
}

QCoro::QmlTask StorageStore::showNoticeFolderQml()
{
    return m_transfers.showNoticeFolder();
}

void StorageStore::cancelTask()
{
    // The transfers are asked to stop first; cancelRequested then tells other listeners.
    m_transfers.cancelTask();
    emit cancelRequested();
}

QVariantList StorageStore::exportMenu(const QVariantMap &args) const
{
    return m_transfers.exportMenu(args);
}

QVariantMap StorageStore::deleteProjectConfirmText(const QString &name) const { return confirmValue(deleteProjectConfirm(name)); }
QVariantMap StorageStore::deleteFilesConfirmText(const QStringList &names) const { return confirmValue(deleteFilesConfirm(names)); }

// ---- property values ------------------------------------------------------------

QVariantList StorageStore::sourcesValue() const
{
    // One map per source in list order, so the device source, when present, comes first. writable
    // is asked of the live source on each call, and error is invalid when absent.
    QVariantList list;
    for (const SourceRecord &source : m_sources) {
        list.append(QVariantMap{{QStringLiteral("id"), source.id},
                                {QStringLiteral("label"), source.label},
                                {QStringLiteral("kind"), source.kind},
                                {QStringLiteral("state"), source.state},
                                {QStringLiteral("root"), source.root},
                                {QStringLiteral("writable"), source.source->writable()},
                                {QStringLiteral("error"), optionalValue(source.error)}});
    }
    return list;
}

QVariantMap StorageStore::projectsValue() const
{
    // Keyed by source id. Each value lists that source's projects with the three section counts
    // and the current flag.
    QVariantMap map;
    for (auto it = m_projects.begin(); it != m_projects.end(); ++it) {
        QVariantList list;
        for (const ProjectEntry &project : it.value()) {
            list.append(QVariantMap{{QStringLiteral("name"), project.name},
                                    {QStringLiteral("metr"), project.metr},
                                    {QStringLiteral("a"), project.a},
                                    {QStringLiteral("b"), project.b},
                                    {QStringLiteral("current"), project.current}});
        }
        map.insert(it.key(), list);
    }
    return map;
}

QVariantMap StorageStore::expandedValue() const
{
    QVariantMap map;
    for (auto it = m_expanded.begin(); it != m_expanded.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariant StorageStore::selectionValue() const
{
    if (!m_selection)
        return {};
    return QVariantMap{{QStringLiteral("sourceId"), m_selection->sourceId},
                       {QStringLiteral("project"), m_selection->project},
                       {QStringLiteral("kind"), m_selection->kind}};
}

QVariantList StorageStore::filesValue() const
{
    QVariantList list;
    for (const FileEntry &file : m_files) {
        QVariantMap entry{{QStringLiteral("name"), file.name}, {QStringLiteral("size"), file.size}};
        entry.insert(QStringLiteral("mtime"), optionalValue(file.mtime));
        // records is invalid for files without a count. active is false wherever the source does
        // not report it.
        entry.insert(QStringLiteral("records"), file.records ? QVariant(*file.records) : QVariant());
        entry.insert(QStringLiteral("active"), file.active.value_or(false));
        list.append(entry);
    }
    return list;
}

QVariant StorageStore::openValue() const
{
    if (!m_open)
        return {};
    // version lets QML tell apart two loads of the same file with identical bytes.
    return QVariantMap{{QStringLiteral("sourceId"), m_open->sourceId}, {QStringLiteral("project"), m_open->project},
                       {QStringLiteral("kind"), m_open->kind},         {QStringLiteral("name"), m_open->name},
                       {QStringLiteral("data"), m_open->data}, {QStringLiteral("version"), m_openVersion}};
}

QVariantList StorageStore::openList() const
{
    // A list of zero or one element holding the open file, for views that need a model.
    return m_open ? QVariantList{openValue()} : QVariantList();
}

QVariant StorageStore::errorValue() const
{
    return optionalValue(m_error);
}

QVariant StorageStore::noticeValue() const
{
    return optionalValue(m_notice);
}

QVariant StorageStore::taskValue() const
{
    if (!m_task)
        return {};
    // done and total are passed through unchanged for the progress display.
    return QVariantMap{{QStringLiteral("label"), m_task->label},
                       {QStringLiteral("done"), m_task->done},
                       {QStringLiteral("total"), m_task->total}};
}
