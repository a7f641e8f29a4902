// SPDX-License-Identifier: MIT
#pragma once

#include "storageerror.h"
#include "storagesource.h"
#include "v2client.h"

// The gauge's storage over protocol v2: each operation is one request (reads a
// loop of chunk requests), and the gauge does the tree logic itself.
class DeviceStorageSource : public StorageSource
{
public:
    explicit DeviceStorageSource(V2ClientPtr client);

    // Whether the gauge keeps a storage tree to browse: it announces `prj`, `metr` and `scan`.
    static bool supports(const V2Client &client);

    QString id() const override { return QStringLiteral("device"); }
    QString kind() const override { return QStringLiteral("device"); }
    // The model (or "VG"), " · SN " and the serial id.
    QString label() const override;
    // The gauge announces both `prj` and `metr`.
    bool writable() const override;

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

    // The gauge's current project and active points file.
    QCoro::Task<> selectProject(QString name);
    QCoro::Task<> selectFile(QString project, QString name);

private:
    V2ClientPtr m_client;
};

// The StorageError for a failure of a gauge request.
StorageError deviceStorageError(const std::exception_ptr &failure);
