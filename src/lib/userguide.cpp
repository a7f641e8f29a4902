// SPDX-License-Identifier: MIT
#include "userguide.h"

#include "hostcommands.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString findUserGuide(const QString &programDir)
{
    // Both paths are relative to the program's folder, set by the build.
    for (const char *relative : {VELMORA_GUIDE_INSTALLED, VELMORA_GUIDE_BUILT}) {
        // The installed copy is tried first, so it wins when both exist. cleanPath removes the
        // ".." segments the joined relative path may carry.
        const QString path = QDir(programDir).absoluteFilePath(QString::fromUtf8(relative));
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(path);
    }
    return {};
}

void installGuideCommands(HostCommands &commands, UrlLauncher launcher, QString programDir)
{
    // The guide is looked up on every call, so a copy built after start is still found. Its
    // absence answers false instead of raising an error.
    commands.add(QStringLiteral("open_guide"), Runs::Task, {},
                 [launcher = std::move(launcher), programDir = std::move(programDir)](const CommandArgs &) {
                     const QString guide = findUserGuide(programDir);
                     if (guide.isEmpty())
                         return QVariant(false);
                     launcher(QUrl::fromLocalFile(guide).toString());
                     return QVariant(true);
                 });
}
