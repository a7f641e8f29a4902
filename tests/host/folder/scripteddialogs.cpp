// SPDX-License-Identifier: MIT
#include "scripteddialogs.h"

void ScriptedDialogs::scriptFolder(std::optional<QString> answer)
{
    // One mutex guards all six lists, so scripting, answering and reading back may run on
    // different threads.
    QMutexLocker lock(&m_lock);
    m_folders.append(std::move(answer));
}

void ScriptedDialogs::scriptSaveFile(std::optional<QString> answer)
{
    QMutexLocker lock(&m_lock);
    m_saveFiles.append(std::move(answer));
}

void ScriptedDialogs::scriptOpenFile(std::optional<QString> answer)
{
    QMutexLocker lock(&m_lock);
    m_openFiles.append(std::move(answer));
}

QStringList ScriptedDialogs::openRequests() const
{
    QMutexLocker lock(&m_lock);
    // Returns a copy made while the lock is held.
    return m_openRequests;
}

QStringList ScriptedDialogs::suggestedNames() const
{
    QMutexLocker lock(&m_lock);
    return m_suggestedNames;
}

QStringList ScriptedDialogs::folderTitles() const
{
    QMutexLocker lock(&m_lock);
    return m_folderTitles;
}

std::optional<QString> ScriptedDialogs::pickFolder(const QString &title)
{
    QMutexLocker lock(&m_lock);
    m_folderTitles.append(title);
    // The title is recorded even when nothing is scripted. Answers leave in the order they were
    // scripted, and an empty queue answers std::nullopt exactly as a scripted cancel does.
    return m_folders.isEmpty() ? std::nullopt : m_folders.takeFirst();
}

std::optional<QString> ScriptedDialogs::pickSaveFile(const QString &suggestedName)
{
    QMutexLocker lock(&m_lock);
    m_suggestedNames.append(suggestedName);
    return m_saveFiles.isEmpty() ? std::nullopt : m_saveFiles.takeFirst();
}

std::optional<QString> ScriptedDialogs::pickOpenFile(const QString &title, const QString &filter)
{
    QMutexLocker lock(&m_lock);
    // One string per request, e.g. "Choose file…|Firmware images (*.fwud)".
    m_openRequests.append(title + QLatin1Char('|') + filter);
    return m_openFiles.isEmpty() ? std::nullopt : m_openFiles.takeFirst();
}
