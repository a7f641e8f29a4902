// SPDX-License-Identifier: MIT
#include "hostfolderfs.h"

#include "hostcommands.h"
#include "hosterror.h"
#include "storageerror.h"

namespace {

// Missing keys give an empty name, a file entry (any kind but "dir") and size 0. mtime is assigned
// only when the host sent one, so otherwise it keeps FolderEntry's default.
FolderEntry entryFrom(const QVariantMap &map)
{
    FolderEntry entry;
    entry.name = map.value(QStringLiteral("name")).toString();
    entry.folder = map.value(QStringLiteral("kind")).toString() == QLatin1String("dir");
    entry.size = map.value(QStringLiteral("size")).toLongLong();
    if (map.contains(QStringLiteral("mtime")))
        entry.mtime = map.value(QStringLiteral("mtime")).toLongLong();
    return entry;
}

// A raw binary answer, or the list of byte values some hosts answer.
QByteArray bytesFrom(const QVariant &value)
{
    // In the list form, each value is converted with toInt and cut to a char, so 255 becomes byte
    // 0xFF.
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    QByteArray bytes;
    for (const QVariant &byte : value.toList())
        bytes.append(char(byte.toInt()));
    return bytes;
}

} // namespace

HostFolderFs::HostFolderFs(HostCommands &commands, QString root)
    : m_commands(commands)
    , m_root(std::move(root))
{
}

// The root and path are added to every command's arguments, replacing any entries of those names
// in `more`.
QCoro::Task<QVariant> HostFolderFs::call(QString command, QStringList path, QVariantMap more)
{
    more.insert(QStringLiteral("root"), m_root);
    more.insert(QStringLiteral("path"), path);
    try {
        co_return co_await m_commands.invoke(command, more);
    } catch (const HostError &error) {
        // This is a prefix match, so host messages that start with "not_found" and carry detail
        // also map to NotFoundError. Every other HostError is rethrown unchanged.
        if (error.message().startsWith(QLatin1String("not_found")))
            throw NotFoundError(path);
        throw;
    }
}

QCoro::Task<QList<FolderEntry>> HostFolderFs::list(QStringList path)
{
    const QVariant answer = co_await call(QStringLiteral("folder_list"), path);
    QList<FolderEntry> entries;
    // An answer that is not a list converts to an empty list, so the folder reads as empty.
    for (const QVariant &entry : answer.toList())
        entries.append(entryFrom(entry.toMap()));
    co_return entries;
}

QCoro::Task<QByteArray> HostFolderFs::read(QStringList path)
{
    // Both binary and list answers end up as the same byte array.
    co_return bytesFrom(co_await call(QStringLiteral("folder_read"), path));
}

QCoro::Task<> HostFolderFs::write(QStringList path, QByteArray bytes)
{
    const QVariantMap more{{QStringLiteral("data"), bytes}}; // named: g++ 12 and braced lists in co_await
    co_await call(QStringLiteral("folder_write"), path, more);
}

QCoro::Task<> HostFolderFs::mkdir(QStringList path)
{
    co_await call(QStringLiteral("folder_mkdir"), path);
}

QCoro::Task<> HostFolderFs::rename(QStringList path, QString newName)
{
    const QVariantMap more{{QStringLiteral("newName"), newName}};
    co_await call(QStringLiteral("folder_rename"), path, more);
}

QCoro::Task<> HostFolderFs::remove(QStringList path, bool recursive)
{
    // The recursive flag is passed to the host as given; what a non-recursive removal of a
    // non-empty folder does is up to the host.
    const QVariantMap more{{QStringLiteral("recursive"), recursive}};
    co_await call(QStringLiteral("folder_remove"), path, more);
}
