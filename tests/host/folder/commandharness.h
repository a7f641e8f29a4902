// SPDX-License-Identifier: MIT
#pragma once

#include "folderstate.h"
#include "hostcommands.h"
#include "scripteddialogs.h"

#include <QTemporaryDir>

// The folder and export commands over a fresh FolderState, with scripted dialogs
// and a temporary folder that holds the roots file and the files under test.
class CommandHarness
{
public:
    // `rootsFile` is relative to the temporary folder; empty leaves the data folder unknown.
    explicit CommandHarness(const QString &rootsFile = QStringLiteral("data/folders.json"));

    QVariant call(const QString &name, const QVariantMap &args = {});
    // The command's error text; "<succeeded>" when it did not fail.
    QString failure(const QString &name, const QVariantMap &args = {});
    // Makes `folder` inside the temporary folder and picks it with folder_pick.
    QString pickRoot(const QString &folder);

    QString path(const QString &relative) const;
    void put(const QString &relative, const QByteArray &content) const;
    // The file's content, or "<missing>" when it cannot be read.
    QByteArray content(const QString &relative) const;
    QString rootsFile() const { return m_rootsFile; }

    // What a command answers for an operating-system error: "<code>: <strerror> (os error <err>)".
    static QString osText(const char *code, int err);

    ScriptedDialogs &dialogs() { return m_dialogs; }
    // The addresses folder_show handed to the desktop, in order.
    QStringList launched() const { return m_launched; }
    // folder_show fails with this text from now on, as a desktop without an opener does.
    void failLaunches(const QString &reason) { m_launchFailure = reason; }
    FolderState &state() { return m_state; }
    HostCommands &commands() { return m_commands; }

private:
    QTemporaryDir m_temp;
    QString m_rootsFile;
    ScriptedDialogs m_dialogs;
    FolderState m_state;
    HostCommands m_commands;
    QStringList m_launched;
    QString m_launchFailure;
};
