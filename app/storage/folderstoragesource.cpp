// SPDX-License-Identifier: MIT
#include "folderstoragesource.h"

#include "pointsfile.h"
#include "storageerror.h"
#include "storagenames.h"

#include <QCollator>
#include <QDateTime>
#include <QRegularExpression>

namespace {

// Section kinds; any other kind, such as "b", maps to the b-scan folder in sectionFolder and to
// .csv files in inSection.
const QString kPoints = QStringLiteral("metr");
const QString kAScans = QStringLiteral("a");

// Any failure of the file system, as the one error a storage source lets out.
StorageError folderStorageError(const std::exception_ptr &failure)
{
    // StorageError passes through unchanged; NotFoundError is caught ahead of AppError, so a
    // not-found failure keeps the not_found code even when it is also an AppError. An exception
    // derived from none of these leaves this function as it was thrown.
    try {
        std::rethrow_exception(failure);
    } catch (const StorageError &error) {
        return error;
    } catch (const NotFoundError &error) {
        return StorageError(QStringLiteral("not_found"), error.message());
    } catch (const AppError &error) {
        return StorageError(QStringLiteral("io"), error.message());
    } catch (const std::exception &error) {
        return StorageError(QStringLiteral("io"), QString::fromUtf8(error.what()));
    }
}

// Runs a file-system step; its failure leaves as a StorageError.
template<typename T>
QCoro::Task<T> mapped(QCoro::Task<T> step)
{
    return storageStep(std::move(step), folderStorageError);
}

// The empty path, which FolderFs takes as the source's root.
const QStringList kRoot;

// Project "P1" with kind "a" gives {"P1", "a-scan"}; the root project (empty name) with "metr"
// gives the empty path, so root points files sit in the root itself; "b" in the root gives
// {"b-scan"}.
QStringList sectionFolder(const QString &projectFolder, const QString &kind)
{
    QStringList path;
    if (!projectFolder.isEmpty())
        path.append(projectFolder);
    if (kind == kAScans)
        path.append(QStringLiteral("a-scan"));
    else if (kind != kPoints)
        path.append(QStringLiteral("b-scan"));
    return path;
}

// Extensions match in any case, so "X.CSV" counts; folders never do.
bool inSection(const FolderEntry &entry, const QString &kind)
{
    const QString extension = kind == kAScans ? QStringLiteral(".scan") : QStringLiteral(".csv");
    return !entry.folder && entry.name.endsWith(extension, Qt::CaseInsensitive);
}

// Throws bad_args carrying the name error's message key; returns quietly when validateName finds
// nothing wrong.
void checkName(const QString &name, NameKind kind)
{
    if (const std::optional<NameError> error = validateName(name, kind))
        throw StorageError(QStringLiteral("bad_args"), nameErrorKey(*error));
}

QStringList namesOf(const QList<FolderEntry> &entries)
{
    QStringList names;
    for (const FolderEntry &entry : entries)
        names.append(entry.name);
    return names;
}

// Another entry than `except` whose name is the same as `name` but for case.
bool taken(const QList<FolderEntry> &entries, const QString &name, const QString &except = QString())
{
    return std::any_of(entries.begin(), entries.end(), [&](const FolderEntry &entry) {
        return entry.name != except && sameName(entry.name, name);
    });
}

// Local time without a zone, year first, so FileSort's string comparison orders these texts by
// time.
QString localTime(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace

FolderStorageSource::FolderStorageSource(std::shared_ptr<FolderFs> fs, Options options)
    : m_fs(std::move(fs))
    , m_options(std::move(options))
{
}

// Takes the last part after slashes or backslashes: "C:\data\proj\" gives "proj". A root made only
// of separators, such as "/", is returned as it is.
QString FolderStorageSource::labelForRoot(const QString &root)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = root.split(separators, Qt::SkipEmptyParts);
    return parts.isEmpty() ? root : parts.last();
}

// Each changing method calls this before touching the file system, so a read-only source fails
// with denied and changes nothing.
void FolderStorageSource::checkWritable() const
{
    if (!m_options.writable)
        throw StorageError(QStringLiteral("denied"), QStringLiteral("read-only"));
}

// The empty name is the root, returned without listing. Other names match project folders in any
// letter case, and the folder's own spelling is returned so later paths use it; no match fails
// with not_found.
QCoro::Task<QString> FolderStorageSource::findProject(QString name)
{
    if (name.isEmpty())
        co_return QString();
    for (const FolderEntry &entry : co_await mapped(m_fs->list(kRoot))) {
        if (entry.folder && isProjectFolder(entry.name) && sameName(entry.name, name))
            co_return entry.name;
    }
    throw StorageError(QStringLiteral("not_found"), name);
}

// entries keeps every listing entry of the section's folder (used for clash checks and numbering),
// files only those inSection accepts. A missing scan folder gives an empty section, but for points
// the missing folder is the project itself, so that stays an error. The failure is converted after
// the handlers, with folderStorageError.
QCoro::Task<FolderStorageSource::Section> FolderStorageSource::locate(QString project, QString kind)
{
    Section section;
    section.folder = sectionFolder(co_await findProject(project), kind);
    std::exception_ptr failure;
    try {
        section.entries = co_await m_fs->list(section.folder);
    } catch (const NotFoundError &) {
        // A project without its scan folder has an empty section.
        if (kind == kPoints)
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw folderStorageError(failure);
    for (const FolderEntry &entry : std::as_const(section.entries)) {
        if (inSection(entry, kind))
            section.files.append(entry);
    }
    co_return section;
}

// An exact match wins over a case-insensitive one, so with both "A.csv" and "a.csv" present, each
// name finds its own file; no match fails with not_found.
QCoro::Task<FolderEntry> FolderStorageSource::findFile(const Section &section, QString name)
{
    const auto exact = std::find_if(section.files.begin(), section.files.end(),
                                    [&](const FolderEntry &file) { return file.name == name; });
    if (exact != section.files.end())
        co_return *exact;
    const auto alike = std::find_if(section.files.begin(), section.files.end(),
                                    [&](const FolderEntry &file) { return sameName(file.name, name); });
    if (alike != section.files.end())
        co_return *alike;
    throw StorageError(QStringLiteral("not_found"), name);
}

// Lists the section to count its files; nothing is read.
QCoro::Task<int> FolderStorageSource::sectionCount(QString project, QString kind)
{
    co_return int((co_await locate(project, kind)).files.size());
}

// With sortProjects set, names are ordered by a fixed Ukrainian collation with numbers by value
// ("9" before "10"), not by the interface language. The root, as an empty name, is put first after
// sorting so it always leads. Each project costs three listings.
QCoro::Task<QList<ProjectEntry>> FolderStorageSource::listProjects()
{
    QStringList names;
    for (const FolderEntry &entry : co_await mapped(m_fs->list(kRoot))) {
        if (entry.folder && isProjectFolder(entry.name))
            names.append(entry.name);
    }
    if (m_options.sortProjects) {
        QCollator collator(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
        collator.setNumericMode(true);
        std::sort(names.begin(), names.end(), collator);
    }
    names.prepend(QString());
    QList<ProjectEntry> projects;
    for (const QString &name : std::as_const(names)) {
        // The three sections are counted at once.
        auto metr = sectionCount(name, kPoints);
        auto a = sectionCount(name, kAScans);
        auto b = sectionCount(name, QStringLiteral("b"));
        ProjectEntry project;
        project.name = name;
        project.metr = co_await metr;
        project.a = co_await a;
        project.b = co_await b;
        projects.append(project);
    }
    co_return projects;
}

// Scan sections need only the listing, but every points file is read in full to count its records,
// so one read per file; mtime becomes local time text.
QCoro::Task<QList<FileEntry>> FolderStorageSource::listFiles(QString project, QString kind)
{
    const Section section = co_await locate(project, kind);
    QList<FileEntry> files;
    for (const FolderEntry &entry : section.files) {
        FileEntry file;
        file.name = entry.name;
        file.size = entry.size;
        if (entry.mtime)
            file.mtime = localTime(*entry.mtime);
        if (kind == kPoints) {
            const QStringList path = section.folder + QStringList{entry.name};
            file.records = int(countRecords(co_await mapped(m_fs->read(path))));
        }
        files.append(file);
    }
    co_return files;
}

// The path uses the found file's own spelling, which may differ in case from `name`.
QCoro::Task<QByteArray> FolderStorageSource::readFile(QString project, QString kind, QString name)
{
    const Section section = co_await locate(project, kind);
    const FolderEntry file = co_await findFile(section, name);
    const QStringList path = section.folder + QStringList{file.name};
    co_return co_await mapped(m_fs->read(path));
}

// Without a name, the next free number is taken among all root entry names, files included. The
// chosen name is then checked against the naming rules and against every root entry in any case,
// files too, before the folder is made.
QCoro::Task<QString> FolderStorageSource::createProject(std::optional<QString> name)
{
    checkWritable();
    const QList<FolderEntry> root = co_await mapped(m_fs->list(kRoot));
    const QString chosen = name.value_or(numberedName(nextFreeNumber(namesOf(root), QString()), QString()));
    checkName(chosen, NameKind::Project);
    if (taken(root, chosen))
        throw StorageError(QStringLiteral("exists"), chosen);
    const QStringList path{chosen};
    co_await mapped(m_fs->mkdir(path));
    co_return chosen;
}

// The root cannot be renamed. A change of letter case alone passes the clash check because the
// project's own entry is skipped, and an unchanged spelling makes no call. The answer is newName
// as given.
QCoro::Task<QString> FolderStorageSource::renameProject(QString oldName, QString newName)
{
    checkWritable();
    if (oldName.isEmpty())
        throw StorageError(QStringLiteral("bad_args"), QStringLiteral("root"));
    checkName(newName, NameKind::Project);
    const QList<FolderEntry> root = co_await mapped(m_fs->list(kRoot));
    const auto project = std::find_if(root.begin(), root.end(), [&](const FolderEntry &entry) {
        return entry.folder && isProjectFolder(entry.name) && sameName(entry.name, oldName);
    });
    if (project == root.end())
        throw StorageError(QStringLiteral("not_found"), oldName);
    if (taken(root, newName, project->name))
        throw StorageError(QStringLiteral("exists"), newName);
    // A change of letter case is a rename too.
    if (project->name != newName) {
        const QStringList path{project->name};
        co_await mapped(m_fs->rename(path, newName));
    }
    co_return newName;
}

// Removes the whole project folder recursively, points files and scan folders included; the root
// cannot be deleted.
QCoro::Task<> FolderStorageSource::deleteProject(QString name)
{
    checkWritable();
    if (name.isEmpty())
        throw StorageError(QStringLiteral("bad_args"), QStringLiteral("root"));
    const QString folder = co_await findProject(name);
    const QStringList path{folder};
    co_await mapped(m_fs->remove(path, true));
}

// A given name gets the .csv extension; without one, numbering looks at every entry of the folder,
// non-.csv ones too. Clashes are checked in any case before anything is written.
QCoro::Task<QString> FolderStorageSource::createMetr(QString project, std::optional<QString> name)
{
    checkWritable();
    const Section section = co_await locate(project, kPoints);
    const QString csv = QStringLiteral(".csv");
    const QString chosen = name ? withCsvExtension(*name) : numberedName(nextFreeNumber(namesOf(section.entries), csv), csv);
    checkName(chosen, NameKind::File);
    if (taken(section.entries, chosen))
        throw StorageError(QStringLiteral("exists"), chosen);
    // Looked up only after the name checks pass, since it may read many files.
    const QString serial = co_await serialForNewFile();
    const QStringList path = section.folder + QStringList{chosen};
    co_await mapped(m_fs->write(path, newPointsFile(serial)));
    co_return chosen;
}

// The serial of the first points file that names one (root first, then the
// projects in listing order), else the connected gauge's, else "00000".
QCoro::Task<QString> FolderStorageSource::serialForNewFile()
{
    // The header must begin the file; only the first 32 bytes, taken as Latin-1, are matched,
    // though each file is read in full first.
    static const QRegularExpression header(QStringLiteral("^SerialId;(\\d+)"));
    for (const ProjectEntry &project : co_await listProjects()) {
        const Section section = co_await locate(project.name, kPoints);
        for (const FolderEntry &file : section.files) {
            // Empty files are skipped without reading them.
            if (file.size == 0)
                continue;
            const QStringList path = section.folder + QStringList{file.name};
            const QByteArray start = (co_await mapped(m_fs->read(path))).left(32);
            const QRegularExpressionMatch match = header.match(QString::fromLatin1(start));
            if (match.hasMatch())
                co_return match.captured(1);
        }
    }
    // serialHint is an optional callback; it is used only when set and when it returns a serial.
    if (m_options.serialHint) {
        if (const std::optional<QString> serial = m_options.serialHint())
            co_return *serial;
    }
    co_return QStringLiteral("00000");
}

// The new name gets .csv before it is checked; the clash check skips the file itself, so a change
// of case alone is allowed, and an unchanged spelling makes no call. The answer is the name with
// its extension.
QCoro::Task<QString> FolderStorageSource::renameMetr(QString project, QString oldName, QString newName)
{
    checkWritable();
    const QString chosen = withCsvExtension(newName);
    checkName(chosen, NameKind::File);
    const Section section = co_await locate(project, kPoints);
    const FolderEntry file = co_await findFile(section, oldName);
    if (taken(section.entries, chosen, file.name))
        throw StorageError(QStringLiteral("exists"), chosen);
    if (file.name != chosen) {
        const QStringList path = section.folder + QStringList{file.name};
        co_await mapped(m_fs->rename(path, chosen));
    }
    co_return chosen;
}

// Non-recursive removal of a single file; the name matches as in findFile.
QCoro::Task<> FolderStorageSource::deleteFile(QString project, QString kind, QString name)
{
    checkWritable();
    const Section section = co_await locate(project, kind);
    const FolderEntry file = co_await findFile(section, name);
    const QStringList path = section.folder + QStringList{file.name};
    co_await mapped(m_fs->remove(path, false));
}

// With expectedCount 5 and 5 records in the file, index 0 to 4 is accepted, the file is rewritten
// without that record, and 4 is answered. The count is checked before the index, so a changed file
// always gives conflict.
QCoro::Task<int> FolderStorageSource::deleteRecord(QString project, QString name, int index, int expectedCount)
{
    checkWritable();
    const Section section = co_await locate(project, kPoints);
    const FolderEntry file = co_await findFile(section, name);
    const QStringList path = section.folder + QStringList{file.name};
    const QByteArray bytes = co_await mapped(m_fs->read(path));
    const auto count = int(countRecords(bytes));
    // The gauge may have added measurements since the file was read.
    if (count != expectedCount)
        throw StorageError(QStringLiteral("conflict"), QStringLiteral("count=%1").arg(count));
    if (index < 0 || index >= count)
        throw StorageError(QStringLiteral("not_found"), QStringLiteral("index=%1").arg(index));
    co_await mapped(m_fs->write(path, removeRecord(bytes, index)));
    co_return count - 1;
}

// The project matches any root folder in any letter case, or is created after its name is checked.
// Points files go straight into the project folder, while scan folders are created when missing.
// FolderFs::write replaces any file already at that path.
QCoro::Task<> FolderStorageSource::importFile(QString project, QString kind, QString name, QByteArray bytes)
{
    checkWritable();
    checkName(name, NameKind::File);
    QString projectFolder;
    if (!project.isEmpty()) {
        const QList<FolderEntry> root = co_await mapped(m_fs->list(kRoot));
        const auto existing = std::find_if(root.begin(), root.end(), [&](const FolderEntry &entry) {
            return entry.folder && sameName(entry.name, project);
        });
        if (existing != root.end()) {
            projectFolder = existing->name;
        } else {
            checkName(project, NameKind::Project);
            projectFolder = project;
            const QStringList path{projectFolder};
            co_await mapped(m_fs->mkdir(path));
        }
    }
    const QStringList folder = sectionFolder(projectFolder, kind);
    if (kind != kPoints) {
        bool missing = false;
        // Only NotFoundError counts as a missing folder and leads to mkdir.
        try {
            co_await m_fs->list(folder);
        } catch (const NotFoundError &) {
            missing = true;
        }
        if (missing)
            co_await mapped(m_fs->mkdir(folder));
    }
    const QStringList path = folder + QStringList{name};
    co_await mapped(m_fs->write(path, bytes));
}
