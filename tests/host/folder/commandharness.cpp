// SPDX-License-Identifier: MIT
#include "commandharness.h"

#include "awaittask.h"
#include "exportcommands.h"
#include "foldercommands.h"
#include "hosterror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

// The initializer order follows the member order in the header: m_temp exists before m_rootsFile
// is joined to it, and m_rootsFile is set before m_state reads it. An empty name stays empty and
// is not joined to the temporary folder.
CommandHarness::CommandHarness(const QString &rootsFile)
    : m_rootsFile(rootsFile.isEmpty() ? QString() : m_temp.filePath(rootsFile))
    , m_state(m_rootsFile)
{
    installFolderCommands(m_commands, m_state, m_dialogs);
    // The launcher folder_show calls: with a failure text set it throws HostError, so the command
    // fails with that text; otherwise it only records the address and opens nothing.
    installExportCommands(m_commands, m_state, m_dialogs, [this](const QString &url) {
        if (!m_launchFailure.isEmpty())
            throw HostError(m_launchFailure);
        m_launched.append(url);
    });
}

QVariant CommandHarness::call(const QString &name, const QVariantMap &args)
{
    // Blocks in awaitTask until the command's task ends, so a failing command surfaces here as a
    // thrown error.
    return awaitTask(m_commands.invoke(name, args));
}

QString CommandHarness::failure(const QString &name, const QVariantMap &args)
{
    // Only HostError is caught; any other exception passes through and fails the test.
    try {
        call(name, args);
    } catch (const HostError &e) {
        return e.message();
    }
    return QStringLiteral("<succeeded>");
}

QString CommandHarness::pickRoot(const QString &folder)
{
    // The folder is made before its path is scripted, so folder_pick is handed a folder that
    // exists.
    QDir().mkpath(path(folder));
    m_dialogs.scriptFolder(path(folder));
    return call(QStringLiteral("folder_pick")).toString();
}

QString CommandHarness::path(const QString &relative) const
{
    return m_temp.filePath(relative);
}

void CommandHarness::put(const QString &relative, const QByteArray &content) const
{
    // Parent folders are created first, so nested names such as "root/sub/inner.txt" work; a
    // failed write stops the whole test run through qFatal.
    QDir().mkpath(QFileInfo(path(relative)).path());
    QFile file(path(relative));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

QByteArray CommandHarness::content(const QString &relative) const
{
    QFile file(path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

QString CommandHarness::osText(const char *code, int err)
{
    // For example osText("not_found", ENOENT) on Linux gives "not_found: No such file or directory
    // (os error 2)".
    return QStringLiteral("%1: %2 (os error %3)")
        .arg(QLatin1String(code), QString::fromLocal8Bit(std::strerror(err)))
        .arg(err);
}
