// SPDX-License-Identifier: MIT
#include "host.h"

#include "androidcommands.h"
#include "exportcommands.h"
#include "foldercommands.h"
#include "serialcommands.h"
#include "userguide.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

// services.dialogs is dereferenced, so it must not be null. launchUrl is copied into the export
// and guide commands and moved only in the last call that takes it, so that move must stay last.
Host::Host(HostServices services)
    : m_folders(std::move(services.rootsFilePath))
{
    installSerialCommands(m_commands, m_serial);
    installFolderCommands(m_commands, m_folders, *services.dialogs);
    installExportCommands(m_commands, m_folders, *services.dialogs, services.launchUrl);
    installGuideCommands(m_commands, services.launchUrl, QCoreApplication::applicationDirPath());
    installLinkCommands(m_commands, std::move(services.launchUrl));
    installAndroidCommands(m_commands, m_android);
}

QString Host::defaultRootsFilePath()
{
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Answers an empty path when the system gives no writable application data folder.
    return dataDir.isEmpty() ? QString() : QDir(dataDir).filePath(QStringLiteral("folders.json"));
}
