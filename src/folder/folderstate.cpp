// SPDX-License-Identifier: MIT
#include "folderstate.h"

#include "hosterror.h"
#include "oserror.h"
#include "wholefilewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <filesystem>

FolderState::FolderState(QString rootsFilePath)
    : m_rootsFilePath(std::move(rootsFilePath))
{
}

QStringList FolderState::roots()
{
    // Checked before the cache, so an empty roots path fails even on later calls.
    requireRootsFile();
    {
        QMutexLocker lock(&m_rootsLock);
        if (m_roots)
            return *m_roots;
    }
    // The file is read outside the lock; two first callers may both read it, but the first to
    // store wins, so every caller gets one list.
    const QStringList loaded = readRootsFile();
    QMutexLocker lock(&m_rootsLock);
    if (!m_roots)
        m_roots = loaded;
    return *m_roots;
}

void FolderState::changeRoots(const RootsChange &change)
{
    // Held across read, change and save so two changes never start from the same list; roots()
    // inside takes only m_rootsLock.
    QMutexLocker changing(&m_changeLock);
    const std::optional<QStringList> changed = change(roots());
    if (!changed)
        return;
    // Saved before caching, so a failed save throws and leaves the cache as it was.
    saveRootsFile(*changed);
    QMutexLocker lock(&m_rootsLock);
    m_roots = *changed;
}

void FolderState::addExportDir(const QString &dir)
{
    QMutexLocker lock(&m_exportLock);
    if (!m_exportDirs.contains(dir))
        m_exportDirs.append(dir);
}

bool FolderState::hasExportDir(const QString &dir) const
{
    QMutexLocker lock(&m_exportLock);
    return m_exportDirs.contains(dir);
}

QStringList FolderState::exportDirs() const
{
    QMutexLocker lock(&m_exportLock);
    return m_exportDirs;
}

void FolderState::addSavedDir(const QString &dir)
{
    // Saved folders share m_exportLock with the export folders.
    QMutexLocker lock(&m_exportLock);
    if (!m_savedDirs.contains(dir))
        m_savedDirs.append(dir);
}

bool FolderState::hasSavedDir(const QString &dir) const
{
    QMutexLocker lock(&m_exportLock);
    return m_savedDirs.contains(dir);
}

void FolderState::requireRootsFile() const
{
    if (m_rootsFilePath.isEmpty())
        throw HostError(QStringLiteral("the per-user data folder is unknown"));
}

QStringList FolderState::readRootsFile() const
{
    QFile file(m_rootsFilePath);
    // A missing or unreadable file gives an empty list, as a first run would see.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    QStringList roots;
    // A parse error or non-array document gives an empty array, hence no roots; one non-string
    // item discards the whole list.
    for (const QJsonValue &item : document.array()) {
        if (!item.isString())
            return {};
        roots.append(item.toString());
    }
    return roots;
}

void FolderState::saveRootsFile(const QStringList &roots) const
{
    requireRootsFile();
    std::error_code error;
    // Parent folders are created first, so saving works on a first run where the data folder does
    // not yet exist.
    std::filesystem::create_directories(QFile::encodeName(QFileInfo(m_rootsFilePath).path()).toStdString(),
                                        error);
    if (error)
        throw HostError(osErrorText(error.value()));
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(roots)).toJson(QJsonDocument::Compact);
    if (const int err = WholeFileWriter(m_rootsFilePath).write(json))
        throw HostError(osErrorText(err));
}
