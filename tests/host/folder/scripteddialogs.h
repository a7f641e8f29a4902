// SPDX-License-Identifier: MIT
#pragma once

#include "hostdialogs.h"

#include <QList>
#include <QMutex>
#include <QStringList>

// Dialogs that answer from a script: each call takes the next scripted answer,
// std::nullopt being a cancel. A call with nothing scripted cancels.
class ScriptedDialogs : public HostDialogs
{
public:
    void scriptFolder(std::optional<QString> answer);
    void scriptSaveFile(std::optional<QString> answer);
    void scriptOpenFile(std::optional<QString> answer);
    QStringList suggestedNames() const;
    // The folder dialogs' titles, in the order they were shown.
    QStringList folderTitles() const;
    // The title and filter of each open dialog, as "title|filter".
    QStringList openRequests() const;

    std::optional<QString> pickFolder(const QString &title) override;
    std::optional<QString> pickSaveFile(const QString &suggestedName) override;
    std::optional<QString> pickOpenFile(const QString &title, const QString &filter) override;

private:
    mutable QMutex m_lock;
    QList<std::optional<QString>> m_folders;
    QList<std::optional<QString>> m_saveFiles;
    QStringList m_suggestedNames;
    QStringList m_folderTitles;
    QList<std::optional<QString>> m_openFiles;
    QStringList m_openRequests;
};
