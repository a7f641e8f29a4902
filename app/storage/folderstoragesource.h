// SPDX-License-Identifier: MIT
#pragma once

#include "folderfs.h"
#include "storagesource.h"

#include <functional>
#include <memory>

// A storage tree in a folder on the PC (the gauge's USB drive or a copy of it):
// the tree logic of the measurement formats on top of a FolderFs.
class FolderStorageSource : public StorageSource
{
public:
    struct Options
    {
        QString id;
        QString label;
        QString kind = QStringLiteral("folder");
        bool writable = true;
        bool sortProjects = true;
        // The connected gauge's serial id, for new points files when the folder has none.
        std::function<std::optional<QString>()> serialHint;
    };

    FolderStorageSource(std::shared_ptr<FolderFs> fs, Options options);

    QString id() const override { return m_options.id; }
    QString kind() const override { return m_options.kind; }
    QString label() const override { return m_options.label; }
    bool writable() const override { return m_options.writable; }

    QCoro::Task<QList<ProjectEntry>> listProjects() override;
    QCoro::Task<QList<FileEntry>> listFiles(QString project, QString kind) override;
    QCoro::Task<QByteArray> readFile(QString project, QString kind, QString name) override;
    QCoro::Task<QString> createProject(std::optional<QString> name) override;
    QCoro::Task<QString> renameProject(QString oldName, QString newName) override;
    QCoro::Task<> deleteProject(QString name) override;
    QCoro::Task<QString> createMetr(QString project, std::optional<QString> name) override;
    QCoro::Task<QString> renameMetr(QString project, QString oldName, QString newName) override;
    QCoro::Task<> deleteFile(QString project, QString kind, QString name) override;
    QCoro::Task<int> deleteRecord(QString project, QString name, int index, int expectedCount) override;
    // Writes a file into a project's section, creating folders on the way.
    QCoro::Task<> importFile(QString project, QString kind, QString name, QByteArray bytes);

    // The label for a picked root: its last path component, else the whole root.
    static QString labelForRoot(const QString &root);

private:
    struct Section
    {
        QStringList folder;         // path of the section folder
        QList<FolderEntry> entries; // everything in it
        QList<FolderEntry> files;   // its files of the section's kind, in listing order
    };

    // The project's folder name as stored; "" for the root.
    QCoro::Task<QString> findProject(QString name);
    QCoro::Task<Section> locate(QString project, QString kind);
    QCoro::Task<FolderEntry> findFile(const Section &section, QString name);
    QCoro::Task<int> sectionCount(QString project, QString kind);
    QCoro::Task<QString> serialForNewFile();
    void checkWritable() const;

    std::shared_ptr<FolderFs> m_fs;
    Options m_options;
};
