// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

// One gauge found by a Bluetooth scan.
struct BleGauge
{
    // What a gauge's advertised name carries.
    struct Name
    {
        QString model;
        QString sn;
    };

    QString address; // as the BLE client reports it
    QString name;    // advertised name
    QString model;
    QString sn;
    int rssi = 0; // dBm
};

// The model and serial id of an advertised gauge name ("VG-100 12345"), or
// nothing when the name is not a gauge's.
std::optional<BleGauge::Name> parseGaugeName(const QString &name);

// "VG-100 · SN 12345" for a gauge's name, else the name, else "BLE".
QString bleLabel(const QString &name);

enum class SignalStrength { Strong, Medium, Weak };

// Strong at -65 dBm or more, medium at -80 or more, weak below.
SignalStrength signalStrength(int rssi);
