// SPDX-License-Identifier: MIT
#include "appidmigration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

namespace {

// One file to carry over: the standard location whose folder holds it under the current id, and
// its bare name in that folder.
struct MigratedFile
{
    QStandardPaths::StandardLocation location;
    const char *name;
};

// The files the program keeps under its id: settings and the picked folders' list.
constexpr MigratedFile kFiles[] = {
    {QStandardPaths::AppConfigLocation, "settings.ini"},
    {QStandardPaths::AppDataLocation, "folders.json"},
};

// Copies only when the target is absent and the source is a regular file, so a file the current id
// already has is never overwritten; false covers both skipped and failed copies.
bool copyIfMissing(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to) || !QFileInfo(from).isFile())
        return false;
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to);
}

} // namespace

QStringList AppIdMigration::run(const QString &previousId)
{
    QStringList copied;
    for (const MigratedFile &file : kFiles) {
        const QString currentDir = QStandardPaths::writableLocation(file.location);
        // An empty writable location means Qt could not resolve one, and that file is left alone.
        if (currentDir.isEmpty())
            continue;
        const QString name = QString::fromLatin1(file.name);
        const QString target = QDir(currentDir).filePath(name);
        // The previous id's folder is a sibling of the current one: with currentDir "<root>/newid"
        // and previousId "oldid", the source is "<root>/oldid/folders.json".
        const QString source = QDir(QFileInfo(currentDir).path()).filePath(previousId + QLatin1Char('/') + name);
        if (copyIfMissing(source, target))
            copied.append(target);
    }
    return copied;
}
