// SPDX-License-Identifier: MIT
#pragma once

#include "folderfs.h"

class HostCommands;

// FolderFs over the host's folder commands for one picked root.
class HostFolderFs : public FolderFs
{
public:
    HostFolderFs(HostCommands &commands, QString root);

    QString root() const { return m_root; }

    QCoro::Task<QList<FolderEntry>> list(QStringList path) override;
    QCoro::Task<QByteArray> read(QStringList path) override;
    QCoro::Task<> write(QStringList path, QByteArray bytes) override;
    QCoro::Task<> mkdir(QStringList path) override;
    QCoro::Task<> rename(QStringList path, QString newName) override;
    QCoro::Task<> remove(QStringList path, bool recursive) override;

private:
    // Runs the folder command; a "not_found" text becomes NotFoundError for `path`.
    QCoro::Task<QVariant> call(QString command, QStringList path, QVariantMap more = {});

    HostCommands &m_commands;
    QString m_root;
};
