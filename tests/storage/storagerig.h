// SPDX-License-Identifier: MIT
#pragma once

#include "commandharness.h"
#include "keyvaluestore.h"
#include "storagestore.h"
#include "virtualclock.h"
#include "virtualgauge.h"

#include <QTemporaryDir>
#include <memory>

// The store over the real folder and export commands on temporary folders, with
// the in-process virtual gauge on demand, all in virtual time.
struct StorageRig
{
    StorageRig();
    ~StorageRig();

    // Picks a folder under the harness's temporary folder and opens it in the store.
    QString openFolder(const QString &folder);
    void connectGauge(SimOptions options = SimOptions());
    // A gauge project with points files.
    ProjectEntry gaugeProjectWithPoints() const;
    QString error() const { return store.error().value_or(QString()); }
    StorageTransfers &transfers() { return store.transfers(); }

    // A points file of `records` equal records.
    static QByteArray points(int records);
    // Sorted: folders list in the file system's order.
    static QStringList fileNames(const QList<FileEntry> &files);
    static QStringList projectNames(const QList<ProjectEntry> &projects);

    QTemporaryDir temp;
    KeyValueStore settings;
    CommandHarness host;
    VirtualClock clock;
    StorageStore store;
    std::shared_ptr<VirtualGauge> gauge;
    V2ClientPtr client;
};
