// SPDX-License-Identifier: MIT
#include "foldercommands.h"

#include "folderstate.h"
#include "hostcommands.h"
#include "hostdialogs.h"
#include "hosterror.h"
#include "oserror.h"
#include "pathresolver.h"
#include "regularfileread.h"
#include "wholefilewriter.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kRoot = QStringLiteral("root");
const QString kPath = QStringLiteral("path");
const QString kData = QStringLiteral("data");
const QString kNewName = QStringLiteral("newName");
const QString kRecursive = QStringLiteral("recursive");
const QString kTitle = QStringLiteral("title");

QByteArray native(const QString &path)
{
    // QFile::encodeName gives the bytes the file system expects, so the POSIX calls below see the
    // same names Qt would use.
    return QFile::encodeName(path);
}

// For POSIX calls that answer -1 and set errno on failure.
void check(int result)
{
    // Any non-zero result throws using errno, so check must run right after the failing call,
    // before anything else can overwrite errno.
    if (result != 0)
        throwOsError(errno);
}

QString resolve(FolderState &state, const CommandArgs &args)
{
    // A resolver is built from a fresh copy of the roots on every request, so a folder forgotten
    // meanwhile is refused at once.
    return PathResolver(state.roots()).resolve(args.string(kRoot), args.strings(kPath));
}

QVariant pickFolder(FolderState &state, HostDialogs &dialogs, const QString &title)
{
    const std::optional<QString> picked = dialogs.pickFolder(title);
    if (!picked)
        return {};
    // Answering nothing for a folder already listed saves nothing and keeps the roots free of
    // duplicates; the picked path is answered either way.
    state.changeRoots([&](const QStringList &roots) -> std::optional<QStringList> {
        if (roots.contains(*picked))
            return std::nullopt;
        return roots + QStringList{*picked};
    });
    return *picked;
}

// Saves even when `root` was not there: the roots file is rewritten either way.
QVariant forgetRoot(FolderState &state, const CommandArgs &args)
{
    const QString root = args.string(kRoot);
    state.changeRoots([&](QStringList roots) -> std::optional<QStringList> {
        // removeAll drops every copy of the text, and a root not present leaves the list unchanged
        // but still saved.
        roots.removeAll(root);
        return roots;
    });
    return {};
}

QVariantMap listEntry(const char *name, const struct stat &st)
{
    const bool folder = S_ISDIR(st.st_mode);
    // Folders report size 0; the time is in milliseconds, e.g. tv_sec 1 and tv_nsec 2'500'000 give
    // 1002.
    QVariantMap entry{
        {QStringLiteral("name"), QFile::decodeName(name)},
        {QStringLiteral("kind"), folder ? QStringLiteral("dir") : QStringLiteral("file")},
        {QStringLiteral("size"), folder ? quint64(0) : quint64(st.st_size)},
    };
    if (st.st_mtim.tv_sec >= 0) // before 1970 the time is left out
        entry.insert(QStringLiteral("mtime"), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000);
    return entry;
}

// The next entry other than "." and "..", or nullptr at the end.
const dirent *nextEntry(DIR *folder)
{
    for (;;) {
        // readdir answers null both at the end and on failure, and only errno set beforehand tells
        // them apart: check(0) returns, check(-1) throws.
        errno = 0;
        const dirent *entry = ::readdir(folder);
        if (!entry) {
            check(errno == 0 ? 0 : -1);
            return nullptr;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            return entry;
    }
}

// Entries in the order the file system gives them; links are left out.
QVariant listFolder(const QString &path)
{
    // The unique_ptr closes the folder with closedir on every exit, including the throws from
    // check inside the loop.
    const std::unique_ptr<DIR, int (*)(DIR *)> folder(::opendir(native(path).constData()), ::closedir);
    if (!folder)
        throwOsError(errno);
    QVariantList entries;
    while (const dirent *entry = nextEntry(folder.get())) {
        struct stat st;
        // fstatat works relative to the open folder and, with AT_SYMLINK_NOFOLLOW, examines a link
        // itself rather than its target; an entry that vanishes after readdir makes the whole
        // listing fail.
        check(::fstatat(::dirfd(folder.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW));
        if (!S_ISLNK(st.st_mode))
            entries.append(listEntry(entry->d_name, st));
    }
    return entries;
}

QVariant readFile(const QString &path)
{
    // RegularFileRead refuses entries that are not regular files and files over its size limit,
    // reporting each through error.
    RegularFileRead file = RegularFileRead::read(native(path));
    throwIfOsError(file.error);
    return std::move(file.bytes);
}

QVariant writeFile(const QString &path, const QByteArray &data)
{
    throwIfOsError(WholeFileWriter(path).write(data));
    return {};
}

QVariant makeFolder(const QString &path)
{
    // The 0777 mode is trimmed by the process umask; an entry already there fails with EEXIST and
    // is reported as io.
    check(::mkdir(native(path).constData(), 0777));
    return {};
}

[[noreturn]] void refuseRoot()
{
    // An empty path names the picked folder itself, which rename and remove refuse.
    throw HostError(QStringLiteral("bad_args: root"));
}

// True unless `target` is an entry of its own: on a file system that ignores
// case, a name in other letter case finds the source itself.
bool sameEntry(const QString &source, const QString &target)
{
    struct stat sourceStat, targetStat;
    // When either lstat fails, e.g. the other-case name is absent on a file system where case
    // matters, the answer is true and the two-step rename is taken.
    if (::lstat(native(target).constData(), &targetStat) != 0
        || ::lstat(native(source).constData(), &sourceStat) != 0)
        return true;
    return sourceStat.st_dev == targetStat.st_dev && sourceStat.st_ino == targetStat.st_ino;
}

bool exists(const QString &path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as existing.
    return ::lstat(native(path).constData(), &st) == 0;
}

void move(const QString &from, const QString &to)
{
    // rename replaces an existing target without asking, which is why renameEntry checks exists
    // first.
    check(::rename(native(from).constData(), native(to).constData()));
}

// `path` with its last component replaced by `name`, resolved like any request.
QString sibling(const PathResolver &resolver, const QString &root, QStringList path, const QString &name)
{
    // Only called after renameEntry refused an empty path, so last() is valid; resolve also runs
    // checkComponent on the new name.
    path.last() = name;
    return resolver.resolve(root, path);
}

// A change of letter case only goes through a temporary name, so that file
// systems that ignore case see two real renames. Where case matters and the
// other name is taken, the rename is refused like any other.
QVariant renameEntry(FolderState &state, const CommandArgs &args)
{
    const QStringList path = args.strings(kPath);
    if (path.isEmpty())
        refuseRoot();
    const PathResolver resolver(state.roots());
    const QString root = args.string(kRoot);
    const QString source = resolver.resolve(root, path);
    const QString target = sibling(resolver, root, path, args.string(kNewName));

    // "a.txt" to "A.txt" naming the same inode goes through the temporary name; "a.txt" to "b.txt"
    // falls to the exists check.
    if (source != target && source.toLower() == target.toLower() && sameEntry(source, target)) {
        // The process id keeps the temporary name apart from other processes; if the second move
        // fails, the entry stays under the temporary name.
        const QString temporary = sibling(resolver, root, path, QStringLiteral(".vlm-rename-%1").arg(::getpid()));
        move(source, temporary);
        move(temporary, target);
    } else if (exists(target)) {
        throw HostError(QStringLiteral("exists"));
    } else {
        move(source, target);
    }
    return {};
}

QVariant removeEntry(FolderState &state, const CommandArgs &args)
{
    if (args.strings(kPath).isEmpty())
        refuseRoot();
    const QString path = resolve(state, args);
    struct stat st;
    // stat follows links, but resolve has already refused a link at the end of the path.
    check(::stat(native(path).constData(), &st));
    if (!S_ISDIR(st.st_mode)) {
        check(::unlink(native(path).constData()));
    } else if (!args.boolean(kRecursive)) {
        check(::rmdir(native(path).constData()));
    } else {
        std::error_code error;
        // The error_code overload reports failure as a value instead of throwing; a value of 0
        // means success and throwIfOsError does nothing.
        std::filesystem::remove_all(native(path).toStdString(), error);
        throwIfOsError(error.value());
    }
    return {};
}

} // namespace

void installFolderCommands(HostCommands &commands, FolderState &state, HostDialogs &dialogs)
{
    const CommandParam root{kRoot, ArgType::String};
    const CommandParam path{kPath, ArgType::StringList};
    auto add = [&](const char *name, QList<CommandParam> params, CommandBody body) {
        // Every folder command is registered to run as a Runs::Task.
        commands.add(QString::fromLatin1(name), Runs::Task, std::move(params), std::move(body));
    };
    auto inFolder = [&state](QVariant (*operation)(const QString &)) {
        // Adapts an operation that needs only the resolved path into a command body; resolve
        // throws before the operation runs when the request is refused.
        return [&state, operation](const CommandArgs &args) { return operation(resolve(state, args)); };
    };

    add("folder_pick", {{kTitle, ArgType::String, true}},
        [&state, &dialogs](const CommandArgs &args) { return pickFolder(state, dialogs, args.string(kTitle)); });
    // Loading the roots throws when the per-user data folder is unknown.
    add("folder_roots", {}, [&state](const CommandArgs &) { return QVariant(state.roots()); });
    add("folder_forget", {root}, [&state](const CommandArgs &args) { return forgetRoot(state, args); });
    add("folder_list", {root, path}, inFolder(listFolder));
    add("folder_read", {root, path}, inFolder(readFile));
    add("folder_write", {root, path, {kData, ArgType::Bytes}}, [&state](const CommandArgs &args) {
        return writeFile(resolve(state, args), args.bytes(kData));
    });
    add("folder_mkdir", {root, path}, inFolder(makeFolder));
    add("folder_rename", {root, path, {kNewName, ArgType::String}},
        [&state](const CommandArgs &args) { return renameEntry(state, args); });
    add("folder_remove", {root, path, {kRecursive, ArgType::Bool}},
        [&state](const CommandArgs &args) { return removeEntry(state, args); });
}
