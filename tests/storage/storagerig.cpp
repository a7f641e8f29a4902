// SPDX-License-Identifier: MIT
#include "storagerig.h"

#include "loopbacktransport.h"
#include "protocoldetection.h"

#include <QDir>

// Members are built in declaration order, so temp exists before settings puts its ini file inside
// it, and host exists before store takes its commands and a pointer to settings.
StorageRig::StorageRig()
    : settings(temp.filePath(QStringLiteral("settings.ini")))
    , store(host.commands(), &settings)
{
}

StorageRig::~StorageRig()
{
    // Only a rig that ran connectGauge has a client. The disconnect runs on the virtual clock in
    // the destructor body, while store, clock and gauge are still alive.
    if (client)
        clock.run(client->disconnect());
}

QString StorageRig::openFolder(const QString &folder)
{
    // The folder is made on disk first, then the scripted folder dialog hands its path to
    // store.openFolder().
    QDir().mkpath(host.path(folder));
    host.dialogs().scriptFolder(host.path(folder));
    clock.run(store.openFolder());
    // Returns the store's folder prefix followed by the absolute harness path.
    return StorageStore::kFolderPrefix + host.path(folder);
}

void StorageRig::connectGauge(SimOptions options)
{
    gauge = std::make_shared<VirtualGauge>(clock, options);
    auto transport = std::make_shared<LoopbackTransport>(gauge, QStringLiteral("demo"));
    // std::dynamic_pointer_cast gives a null client when the detected protocol object is not a
    // V2Client.
    client = std::dynamic_pointer_cast<V2Client>(clock.run(detectProtocol(transport, clock)));
    clock.run(store.syncDevice(client));
}

ProjectEntry StorageRig::gaugeProjectWithPoints() const
{
    // Takes the first device project that has a non-empty name and a positive metr count. qFatal
    // stops the whole test run if there is none.
    for (const ProjectEntry &project : store.projects(StorageStore::kDeviceId)) {
        if (!project.name.isEmpty() && project.metr > 0)
            return project;
    }
    qFatal("the sample data has no project with points files");
}

QByteArray StorageRig::points(int records)
{
    // For example, points(2) gives the 16-byte header plus two 33-byte records, 82 bytes in all. A
    // zero or negative count gives only the header.
    QByteArray bytes = "SerialId;01234\r\n";
    for (int i = 0; i < records; ++i)
        bytes += "24.01.31;12:34:56;10.5;5920;0;3\r\n";
    return bytes;
}

QStringList StorageRig::fileNames(const QList<FileEntry> &files)
{
    QStringList names;
    for (const FileEntry &file : files)
        names.append(file.name);
    names.sort();
    return names;
}

QStringList StorageRig::projectNames(const QList<ProjectEntry> &projects)
{
    // Unlike fileNames, this keeps the input order.
    QStringList names;
    for (const ProjectEntry &project : projects)
        names.append(project.name);
    return names;
}
