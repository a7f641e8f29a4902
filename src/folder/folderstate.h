// SPDX-License-Identifier: MIT
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The host's state for picked folders: the remembered roots (kept in a roots file
// and cached after the first use) and the export folders picked during this run.
// Locks are held only to copy a list out or to replace it, never during file work.
class FolderState
{
public:
    // An empty path means the per-user data folder is unknown: every use of the
    // roots then fails.
    explicit FolderState(QString rootsFilePath);

    // The roots in stored order, loaded from the roots file on first use; a
    // missing or malformed file gives an empty list.
    QStringList roots();

    // Saves what `change` makes of the current roots and caches it once saved;
    // nothing is saved when `change` answers nothing. A failed save throws
    // HostError with the system's text and leaves the cache as it was.
    using RootsChange = std::function<std::optional<QStringList>(const QStringList &)>;
    void changeRoots(const RootsChange &change);

    // Adds `dir` unless the same text is already there.
    void addExportDir(const QString &dir);
    bool hasExportDir(const QString &dir) const;
    QStringList exportDirs() const;
    // Folders a file was saved into in this run, which folder_show may open.
    void addSavedDir(const QString &dir);
    bool hasSavedDir(const QString &dir) const;

private:
    void requireRootsFile() const;
    QStringList readRootsFile() const;
    void saveRootsFile(const QStringList &roots) const;

    const QString m_rootsFilePath;
    QMutex m_rootsLock;
    std::optional<QStringList> m_roots;
    // Serialises load-change-save so that concurrent picks and forgets keep each other's changes.
    QMutex m_changeLock;
    mutable QMutex m_exportLock;
    QStringList m_exportDirs;
    QStringList m_savedDirs;
};
