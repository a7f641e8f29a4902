// SPDX-License-Identifier: MIT
#include "simstorage.h"

#include "simfiles.h"
#include "simseed.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// What the gauge answers instead of OK.
struct Refusal
{
    // Becomes the err answer in addRequest: the code first, then the detail, which may be empty.
    QString code;
    QString detail;
};

// The `kind` of `store` events for projects and points files.
const QString kProjectKind = QStringLiteral("prj");
const QString kPointsKind = QStringLiteral("metr");

// The drive is reported as 32 MiB whatever the host has; free space is counted against this
// figure.
constexpr qint64 capacity = 32ll * 1024 * 1024;
constexpr qint64 cluster = 4096;

QString mtimeText(const QFileInfo &info)
{
    // Local time to the second, with no zone, as listed in the mtime field.
    return info.fileTime(QFileDevice::FileModificationTime).toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QFileInfoList entries(const QString &path)
{
    // Hidden and system entries are included, so names taken by them also count when checking for
    // clashes and finding free numbers.
    return QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QStringList entryNames(const QString &path)
{
    QStringList names;
    for (const QFileInfo &info : entries(path))
        names.append(info.fileName());
    return names;
}

// The entry named exactly `name`, else the first with the same name in another case.
template<typename Match>
std::optional<QFileInfo> findEntry(const QFileInfoList &list, const QString &name, Match accept)
{
    // Two passes, so an exact spelling wins over a name in another case when both exist.
    for (const QFileInfo &info : list) {
        if (accept(info) && info.fileName() == name)
            return info;
    }
    for (const QFileInfo &info : list) {
        if (accept(info) && simSameName(info.fileName(), name))
            return info;
    }
    return std::nullopt;
}

// `except` skips the entry being renamed, so renaming something to another case of its own name is
// not a clash.
bool anySameName(const QStringList &names, const QString &name, const QString &except = QString())
{
    return std::any_of(names.cbegin(), names.cend(),
        [&](const QString &other) { return other != except && simSameName(other, name); });
}

} // namespace

SimStorage::SimStorage(QString root, SimContext &context)
    : m_root(std::move(root))
    , m_context(context)
{
}

void SimStorage::seed(quint32 seed)
{
    QDir().mkpath(m_root);
    // Sample data goes only into a storage with no project folder; existing data is left as it is.
    if (projectNames().isEmpty()) {
        const SimSeedSelection selection = simSeedStorage(m_root, seed, m_context.serialId());
        m_current = selection.project;
        m_active = selection.activeFile;
    } else {
        // A gauge started on storage it did not fill: the first project and its newest file.
        m_current = projectNames().constFirst();
        // "Newest" here means last in simSortNames order, not the latest modification time.
        const QFileInfoList files = sectionFiles(projectPath(m_current).path, QStringLiteral("metr"));
        m_active = files.isEmpty() ? QString() : files.constLast().fileName();
    }
    // Makes sure both scan folders exist in the root, whether or not seeding created them.
    for (const char *section : {simAScanFolder, simBScanFolder}) {
        if (!QFileInfo(sectionPath(m_root, QLatin1String(section))).isDir())
            QDir(m_root).mkdir(QLatin1String(section));
    }
}

void SimStorage::eraseAll()
{
    for (const QFileInfo &info : entries(m_root)) {
        if (info.isDir())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
    // Recreates the scan folders and clears the selection, so the next saved reading starts a new
    // numbered file in the root.
    QDir(m_root).mkdir(QLatin1String(simAScanFolder));
    QDir(m_root).mkdir(QLatin1String(simBScanFolder));
    m_current.clear();
    m_active.clear();
}

qint64 SimStorage::totalBytes() const
{
    return capacity;
}

// Example: a 5000-byte file takes two clusters (8192 bytes), an empty file takes none, and each
// folder takes one. The result is held at zero or above.
qint64 SimStorage::freeBytes() const
{
    // Every file and folder takes whole clusters, as on the gauge's FAT drive.
    qint64 used = 0;
    QDirIterator it(m_root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        used += info.isDir() ? cluster : (info.size() + cluster - 1) / cluster * cluster;
    }
    return std::max<qint64>(0, capacity - used);
}

QString SimStorage::currentProject() const
{
    if (m_current.isEmpty())
        return QString();
    const QFileInfo folder(m_root + u'/' + m_current);
    // The remembered project may have been removed or renamed on the host; it is reported only
    // while its folder exists and passes simIsProjectFolder.
    return folder.isDir() && projectNames().contains(m_current) ? m_current : QString();
}

QString SimStorage::activeFile() const
{
    // The active file counts only while its project is still current and the file still exists.
    if (m_active.isEmpty() || currentProject() != m_current)
        return QString();
    const QFileInfo file(projectFolder(m_current) + u'/' + m_active);
    return file.isFile() ? m_active : QString();
}

// Appends one reading to the active points file, creating a numbered file first when there is
// none. Returns the file name, or nothing when the USB drive is on or a read or write fails. A new
// file sends store add and then sel before the store add with its rec index.
std::optional<QString> SimStorage::saveReading(int thickness, int speed, int mode, int probe)
{
    if (m_context.mscOn())
        return std::nullopt;
    // A project that has vanished falls back to the empty name, so the reading goes into the root.
    m_current = currentProject();
    const QString folder = projectFolder(m_current);
    QString name = activeFile();
    if (name.isEmpty()) {
        name = simNumberedName(simNextFreeNumber(entryNames(folder), QStringLiteral(".csv")), QStringLiteral(".csv"));
        if (!simWriteFile(folder + u'/' + name, simPointsHeader(m_context.serialId()), fileTime()))
            return std::nullopt;
        m_active = name;
        sendStore(QStringLiteral("add"), kPointsKind, m_current, name);
        sendSelection();
    }
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    file.close();
    // Counted before appending: the new record's rec is the number of records already there, for
    // example 3 for a file that held 3.
    const qint64 index = simCountRecords(bytes);
    // A file whose last line has no line end gets one first, so the reading is a line of its own.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += "\r\n";
    simAppendPointsLine(bytes, {fileTime(), thickness, speed, mode, probe});
    if (!simWriteFile(file.fileName(), bytes, fileTime()))
        return std::nullopt;
    sendStore(QStringLiteral("add"), kPointsKind, m_current, name, {{QStringLiteral("rec"), QString::number(index)}});
    return name;
}

QStringList SimStorage::projectNames() const
{
    QStringList names;
    for (const QFileInfo &info : entries(m_root)) {
        if (info.isDir() && simIsProjectFolder(info.fileName()))
            names.append(info.fileName());
    }
    simSortNames(names);
    return names;
}

// An empty stored name stands for the root.
QString SimStorage::projectFolder(const QString &storedName) const
{
    return storedName.isEmpty() ? m_root : m_root + u'/' + storedName;
}

// Gives the project's stored spelling and its path; an empty project means the root. A name that
// matches no project folder throws not_found with the name as asked.
SimStorage::Project SimStorage::projectPath(const QString &project) const
{
    if (project.isEmpty())
        return {QString(), m_root};
    const std::optional<QFileInfo> folder = findEntry(entries(m_root), project,
        [](const QFileInfo &info) { return info.isDir() && simIsProjectFolder(info.fileName()); });
    if (!folder)
        throw Refusal{QStringLiteral("not_found"), project};
    return {folder->fileName(), folder->filePath()};
}

// Points files sit directly in the project folder. For any other kind than "a", the B-scan folder
// is used. An existing scan folder in any case is preferred; otherwise the path it would have is
// returned.
QString SimStorage::sectionPath(const QString &projectPath, const QString &kind) const
{
    if (kind == u"metr")
        return projectPath;
    const QString folder = QLatin1String(kind == u"a" ? simAScanFolder : simBScanFolder);
    const std::optional<QFileInfo> found = findEntry(entries(projectPath), folder,
        [](const QFileInfo &info) { return info.isDir(); });
    return found ? found->filePath() : projectPath + u'/' + folder;
}

// The file extension is matched without regard to case. Collecting by name and sorting with
// simSortNames gives the gauge's name order, not the host's directory order.
QFileInfoList SimStorage::sectionFiles(const QString &projectPath, const QString &kind) const
{
    const QString extension = kind == u"a" ? QStringLiteral(".scan") : QStringLiteral(".csv");
    QHash<QString, QFileInfo> byName;
    for (const QFileInfo &info : entries(sectionPath(projectPath, kind))) {
        if (info.isFile() && info.fileName().endsWith(extension, Qt::CaseInsensitive))
            byName.insert(info.fileName(), info);
    }
    QStringList names = byName.keys();
    simSortNames(names);
    QFileInfoList files;
    for (const QString &name : std::as_const(names))
        files.append(byName.value(name));
    return files;
}

QFileInfo SimStorage::findFile(const QString &projectPath, const QString &kind, const QString &name) const
{
    // Every listed file is accepted, so only files with the kind's extension inside that section
    // can be found.
    const std::optional<QFileInfo> file = findEntry(sectionFiles(projectPath, kind), name, [](const QFileInfo &) { return true; });
    if (!file)
        throw Refusal{QStringLiteral("not_found"), name};
    return *file;
}

QString SimStorage::kindArgument(const QString &kind)
{
    if (kind != u"a" && kind != u"b")
        throw Refusal{QStringLiteral("bad_args"), QStringLiteral("kind")};
    return kind;
}

// too_long has its own code with an empty detail; any other problem becomes bad_args with the
// problem as detail.
void SimStorage::checkName(const QString &name, bool project)
{
    const std::optional<QString> problem = simNameProblem(name, project);
    if (problem == u"too_long")
        throw Refusal{QStringLiteral("too_long"), QString()};
    if (problem)
        throw Refusal{QStringLiteral("bad_args"), *problem};
}

qint64 SimStorage::integerArgument(const QString &text, const QString &what)
{
    // One to twelve digits means no sign, no spaces and no empty text, and twelve digits always
    // fit in qint64.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    if (!digits.match(text).hasMatch())
        throw Refusal{QStringLiteral("bad_args"), what};
    return text.toLongLong();
}

// Uses the gauge's clock when it has been set, otherwise the host's clock, with the zone dropped
// so files carry the gauge's wall-clock time.
QDateTime SimStorage::fileTime() const
{
    const QDateTime gauge = m_context.gaugeTime();
    return gauge.isValid() ? QDateTime(gauge.date(), gauge.time()) : QDateTime::currentDateTime();
}

// Fields go out in the order op, kind, prj, name, followed by extras such as rec or old.
void SimStorage::sendStore(const QString &op, const QString &kind, const QString &project, const QString &name,
    const SimFields &more)
{
    SimFields fields = {{QStringLiteral("op"), op}, {QStringLiteral("kind"), kind}, {QStringLiteral("prj"), project},
        {QStringLiteral("name"), name}};
    fields.append(more);
    m_context.sendEvent(QStringLiteral("store"), fields);
}

void SimStorage::sendSelection()
{
    m_context.sendEvent(QStringLiteral("sel"), {{QStringLiteral("prj"), m_current}, {QStringLiteral("metr"), m_active}});
}

// Returns true only when the project or file actually changed, so callers send sel only then.
bool SimStorage::select(const QString &project, const QString &file)
{
    const bool changed = project != m_current || file != m_active;
    m_current = project;
    m_active = file;
    return changed;
}

// A zero length is refused. An offset equal to the size is allowed and yields an empty block with
// eof=1. Example: size 1000, offset 900, length 500, maxChunk 256 returns 100 bytes and eof=1. The
// binary block is added to the answer before ok.
void SimStorage::read(const QFileInfo &info, const QString &offsetText, const QString &lengthText, int maxChunk,
    SimAnswer &answer) const
{
    const qint64 offset = integerArgument(offsetText, QStringLiteral("offset"));
    const qint64 length = integerArgument(lengthText, QStringLiteral("length"));
    if (length == 0)
        throw Refusal{QStringLiteral("bad_args"), QStringLiteral("length")};
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw Refusal{QStringLiteral("io"), file.errorString()};
    const qint64 size = file.size();
    if (offset > size)
        throw Refusal{QStringLiteral("bad_args"), QStringLiteral("offset")};
    file.seek(offset);
    const QByteArray block = file.read(std::min<qint64>(length, maxChunk));
    answer.bin(block);
    answer.ok({{QStringLiteral("size"), QString::number(size)},
        {QStringLiteral("eof"), offset + block.size() >= size ? QStringLiteral("1") : QStringLiteral("0")}});
}

void SimStorage::install(SimRequests &requests, int maxChunk)
{
    installProjectRequests(requests);
    installPointsFileRequests(requests, maxChunk);
    installScanRequests(requests, maxChunk);
}

// Every storage request: enough arguments, no memory screen open, and for a
// change the USB drive off; then the body, whose refusal becomes the answer.
void SimStorage::addRequest(SimRequests &requests, const QString &command, Access access, int minArguments,
    RequestBody body)
{
    // The checks run in a fixed order: too few arguments gives bad_args even while a memory screen
    // is open, and the USB drive blocks only Change requests. A Refusal thrown after the body has
    // already finished the answer adds no second err.
    requests.add(command, [this, access, minArguments, body = std::move(body)](const SimRequest &request, SimAnswer &answer) {
        try {
            if (request.args.size() < minArguments)
                throw Refusal{QStringLiteral("bad_args"), QStringLiteral("args")};
            if (m_context.memoryScreenOpen())
                throw Refusal{QStringLiteral("busy"), QStringLiteral("ui")};
            if (access == Access::Change && m_context.mscOn())
                throw Refusal{QStringLiteral("denied"), QStringLiteral("msc")};
            body(request.args, answer);
        } catch (const Refusal &refusal) {
            if (!answer.finished())
                answer.err(refusal.code, refusal.detail);
        }
    });
}

void SimStorage::installProjectRequests(SimRequests &requests)
{
    // The root is listed first, as a row with an empty name, before the named projects in sorted
    // order.
    addRequest(requests, QStringLiteral("prj_list"), Access::Read, 0, [this](const QStringList &, SimAnswer &answer) {
        const QString current = currentProject();
        QStringList names = projectNames();
        names.prepend(QString());
        for (const QString &name : std::as_const(names)) {
            const QString path = projectFolder(name);
            answer.row({{QStringLiteral("name"), name},
                {QStringLiteral("metr"), QString::number(sectionFiles(path, QStringLiteral("metr")).size())},
                {QStringLiteral("a"), QString::number(sectionFiles(path, QStringLiteral("a")).size())},
                {QStringLiteral("b"), QString::number(sectionFiles(path, QStringLiteral("b")).size())},
                {QStringLiteral("current"), name == current ? QStringLiteral("1") : QStringLiteral("0")}});
        }
        answer.ok();
    });

    addRequest(requests, QStringLiteral("prj_create"), Access::Change, 0, [this](const QStringList &args, SimAnswer &answer) {
        const QStringList existing = entryNames(m_root);
        // Without a name, the next free number is used, with no extension.
        const QString name = args.isEmpty() ? simNumberedName(simNextFreeNumber(existing, QString()), QString()) : args[0];
        checkName(name, true);
        if (anySameName(existing, name))
            throw Refusal{QStringLiteral("exists"), name};
        if (!QDir(m_root).mkdir(name))
            throw Refusal{QStringLiteral("io"), name};
        answer.ok({{QStringLiteral("name"), name}});
        sendStore(QStringLiteral("add"), kProjectKind, name, name);
    });

    // The root cannot be renamed. Renaming a project to its own stored name skips the file system
    // but still answers ok and sends ren.
    addRequest(requests, QStringLiteral("prj_rename"), Access::Change, 2, [this](const QStringList &args, SimAnswer &answer) {
        const QString &newName = args[1];
        if (args[0].isEmpty())
            throw Refusal{QStringLiteral("bad_args"), QStringLiteral("root")};
        checkName(newName, true);
        const Project project = projectPath(args[0]);
        if (anySameName(entryNames(m_root), newName, project.name))
            throw Refusal{QStringLiteral("exists"), newName};
        const bool wasCurrent = currentProject() == project.name;
        if (project.name != newName && !QDir(m_root).rename(project.name, newName))
            throw Refusal{QStringLiteral("io"), newName};
        answer.ok({{QStringLiteral("name"), newName}});
        sendStore(QStringLiteral("ren"), kProjectKind, newName, newName, {{QStringLiteral("old"), project.name}});
        // The selection follows the renamed project and keeps the active file name.
        if (wasCurrent && select(newName, m_active))
            sendSelection();
    });

    addRequest(requests, QStringLiteral("prj_delete"), Access::Change, 1, [this](const QStringList &args, SimAnswer &answer) {
        if (args[0].isEmpty())
            throw Refusal{QStringLiteral("bad_args"), QStringLiteral("root")};
        const Project project = projectPath(args[0]);
        const bool wasCurrent = currentProject() == project.name;
        if (!QDir(project.path).removeRecursively())
            throw Refusal{QStringLiteral("io"), project.name};
        // Without its project the gauge saves into the root, in a new file.
        const bool changed = wasCurrent && select(QString(), QString());
        // Reports the current project after deletion; it is empty if the deleted project was
        // current.
        answer.ok({{QStringLiteral("current"), currentProject()}});
        sendStore(QStringLiteral("del"), kProjectKind, project.name, project.name);
        if (changed)
            sendSelection();
    });

    // A Read request, so it works while the USB drive is on. The active file is kept when
    // reselecting the current project; otherwise the last file in name order becomes active, or
    // none when the project has no points file.
    addRequest(requests, QStringLiteral("prj_select"), Access::Read, 1, [this](const QStringList &args, SimAnswer &answer) {
        const Project project = projectPath(args[0]);
        QString file = activeFile();
        if (currentProject() != project.name || file.isEmpty()) {
            const QFileInfoList files = sectionFiles(project.path, QStringLiteral("metr"));
            file = files.isEmpty() ? QString() : files.constLast().fileName();
        }
        const bool changed = select(project.name, file);
        answer.ok({{QStringLiteral("name"), project.name}, {QStringLiteral("metr"), file}});
        if (changed)
            sendSelection();
    });
}

void SimStorage::installPointsFileRequests(SimRequests &requests, int maxChunk)
{
    addRequest(requests, QStringLiteral("metr_list"), Access::Read, 1, [this](const QStringList &args, SimAnswer &answer) {
        const Project project = projectPath(args[0]);
        const QString active = currentProject() == project.name ? activeFile() : QString();
        for (const QFileInfo &info : sectionFiles(project.path, QStringLiteral("metr"))) {
            QFile file(info.filePath());
            // A file that cannot be opened is listed with 0 records rather than failing the
            // listing.
            const qint64 records = file.open(QIODevice::ReadOnly) ? simCountRecords(file.readAll()) : 0;
            answer.row({{QStringLiteral("name"), info.fileName()}, {QStringLiteral("size"), QString::number(info.size())},
                {QStringLiteral("mtime"), mtimeText(info)}, {QStringLiteral("records"), QString::number(records)},
                {QStringLiteral("active"), info.fileName() == active ? QStringLiteral("1") : QStringLiteral("0")}});
        }
        answer.ok();
    });

    addRequest(requests, QStringLiteral("metr_create"), Access::Change, 1, [this](const QStringList &args, SimAnswer &answer) {
        const Project project = projectPath(args[0]);
        const QStringList existing = entryNames(project.path);
        // A given name gets its .csv extension through simWithCsvExtension before the name check.
        const QString name = args.size() < 2
            ? simNumberedName(simNextFreeNumber(existing, QStringLiteral(".csv")), QStringLiteral(".csv"))
            : simWithCsvExtension(args[1]);
        checkName(name, false);
        if (anySameName(existing, name))
            throw Refusal{QStringLiteral("exists"), name};
        if (!simWriteFile(project.path + u'/' + name, simPointsHeader(m_context.serialId()), fileTime()))
            throw Refusal{QStringLiteral("io"), name};
        answer.ok({{QStringLiteral("name"), name}});
        sendStore(QStringLiteral("add"), kPointsKind, project.name, name);
    });

    addRequest(requests, QStringLiteral("metr_rename"), Access::Change, 3, [this](const QStringList &args, SimAnswer &answer) {
        const Project project = projectPath(args[0]);
        const QString newName = simWithCsvExtension(args[2]);
        checkName(newName, false);
        const QFileInfo file = findFile(project.path, QStringLiteral("metr"), args[1]);
        // The file's own current name is excepted, so a case-only rename is allowed.
        if (anySameName(entryNames(project.path), newName, file.fileName()))
            throw Refusal{QStringLiteral("exists"), newName};
        const bool wasActive = currentProject() == project.name && activeFile() == file.fileName();
        if (file.fileName() != newName && !QDir(project.path).rename(file.fileName(), newName))
            throw Refusal{QStringLiteral("io"), newName};
        answer.ok({{QStringLiteral("name"), newName}});
        sendStore(QStringLiteral("ren"), kPointsKind, project.name, newName, {{QStringLiteral("old"), file.fileName()}});
        // The selection follows only when the renamed file was the active one.
        if (wasActive && select(m_current, newName))
            sendSelection();
    });

    addRequest(requests, QStringLiteral("metr_delete"), Access::Change, 2, [this](const QStringList &args, SimAnswer &answer) {
        const Project project = projectPath(args[0]);
        const QFileInfo file = findFile(project.path, QStringLiteral("metr"), args[1]);
        const bool wasActive = currentProject() == project.name && activeFile() == file.fileName();
        if (!QFile::remove(file.filePath()))
            throw Refusal{QStringLiteral("io"), file.fileName()};
        // The gauge starts a new numbered file at the next saved reading.
        const bool changed = wasActive && select(m_current, QString());
        // Reports the active file after deletion; it is empty if the deleted file was active.
        answer.ok({{QStringLiteral("active"), activeFile()}});
        sendStore(QStringLiteral("del"), kPointsKind, project.name, file.fileName());
        if (changed)
            sendSelection();
    });

    addRequest(requests, QStringLiteral("metr_select"), Access::Read, 2, [this](const QStringList &args, SimAnswer &answer) {
        const Project project = projectPath(args[0]);
        const QFileInfo file = findFile(project.path, QStringLiteral("metr"), args[1]);
        const bool changed = select(project.name, file.fileName());
        answer.ok({{QStringLiteral("name"), project.name}, {QStringLiteral("metr"), file.fileName()}});
        if (changed)
            sendSelection();
    });

    // An optional fourth argument "count=N" must equal the file's record count. Example:
    // "count=10" on a file with 9 records is refused as conflict with detail count=9. The count is
    // checked before the index, so a stale count is reported even when the index is also bad.
    addRequest(requests, QStringLiteral("metr_del_rec"), Access::Change, 3, [this](const QStringList &args, SimAnswer &answer) {
        const Project project = projectPath(args[0]);
        const QFileInfo info = findFile(project.path, QStringLiteral("metr"), args[1]);
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            throw Refusal{QStringLiteral("io"), file.errorString()};
        const QByteArray bytes = file.readAll();
        file.close();
        const qint64 count = simCountRecords(bytes);
        if (args.size() > 3 && args[3].startsWith(QLatin1String("count="))) {
            if (integerArgument(args[3].mid(6), QStringLiteral("count")) != count)
                throw Refusal{QStringLiteral("conflict"), QStringLiteral("count=%1").arg(count)};
        }
        const qint64 index = integerArgument(args[2], QStringLiteral("index"));
        // A missing result means the index names no record, which is refused as not_found with the
        // index.
        const std::optional<QByteArray> rest = simRemoveRecord(bytes, index);
        if (!rest)
            throw Refusal{QStringLiteral("not_found"), QStringLiteral("index=%1").arg(index)};
        if (!simWriteFile(info.filePath(), *rest, fileTime()))
            throw Refusal{QStringLiteral("io"), info.fileName()};
        // Reports the record count after removal, one less than before.
        answer.ok({{QStringLiteral("records"), QString::number(count - 1)}});
        sendStore(QStringLiteral("del"), kPointsKind, project.name, info.fileName(), {{QStringLiteral("rec"), QString::number(index)}});
    });

    addRequest(requests, QStringLiteral("metr_read"), Access::Read, 4, [this, maxChunk](const QStringList &args, SimAnswer &answer) {
        const Project project = projectPath(args[0]);
        read(findFile(project.path, QStringLiteral("metr"), args[1]), args[2], args[3], maxChunk, answer);
    });
}

void SimStorage::installScanRequests(SimRequests &requests, int maxChunk)
{
    addRequest(requests, QStringLiteral("scan_list"), Access::Read, 2, [this](const QStringList &args, SimAnswer &answer) {
        // The kind is checked before the project, so a bad kind is reported even for an unknown
        // project.
        const QString kind = kindArgument(args[1]);
        const Project project = projectPath(args[0]);
        for (const QFileInfo &info : sectionFiles(project.path, kind)) {
            answer.row({{QStringLiteral("name"), info.fileName()}, {QStringLiteral("size"), QString::number(info.size())},
                {QStringLiteral("mtime"), mtimeText(info)}});
        }
        answer.ok();
    });

    // Deleting a scan leaves the selection alone and sends store del with the scan kind, "a" or
    // "b", as its kind.
    addRequest(requests, QStringLiteral("scan_delete"), Access::Change, 3, [this](const QStringList &args, SimAnswer &answer) {
        const QString kind = kindArgument(args[1]);
        const Project project = projectPath(args[0]);
        const QFileInfo file = findFile(project.path, kind, args[2]);
        if (!QFile::remove(file.filePath()))
            throw Refusal{QStringLiteral("io"), file.fileName()};
        answer.ok();
        sendStore(QStringLiteral("del"), kind, project.name, file.fileName());
    });

    addRequest(requests, QStringLiteral("scan_read"), Access::Read, 5, [this, maxChunk](const QStringList &args, SimAnswer &answer) {
        const QString kind = kindArgument(args[1]);
        const Project project = projectPath(args[0]);
        // A scan read is shaped like metr_read, with the kind as the second argument.
        read(findFile(project.path, kind, args[2]), args[3], args[4], maxChunk, answer);
    });
}
