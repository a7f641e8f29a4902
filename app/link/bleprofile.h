// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

// A Bluetooth LE serial radio module: where the gauge's byte stream lives.
struct BleProfile
{
    QString name;
    QString service; // primary GATT service UUID
    QString notify;  // characteristic whose notifications carry the gauge's bytes
    QString write;   // characteristic the application writes to
    bool withResponse = true;
    int maxChunk = 0; // largest number of bytes in one write
};

// The supported modules, in order of preference.
const QList<BleProfile> &bleProfiles();

// The 128-bit lower-case text of a 16-bit UUID in the Bluetooth base UUID.
QString bleUuid(quint16 shortUuid);
