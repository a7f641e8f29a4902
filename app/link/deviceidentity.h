// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QString>

// Who is connected. Empty texts stand for fields the gauge did not report.
struct DeviceIdentity
{
    Q_GADGET
    Q_PROPERTY(QString mode MEMBER mode)
    Q_PROPERTY(int protocol MEMBER protocol)
    Q_PROPERTY(QString cliVersion MEMBER cliVersion)
    Q_PROPERTY(QString bootVersion MEMBER bootVersion)
    Q_PROPERTY(QString device MEMBER device)
    Q_PROPERTY(QString hwVersion MEMBER hwVersion)
    Q_PROPERTY(QString serialId MEMBER serialId)
    Q_PROPERTY(QString fwVersion MEMBER fwVersion)

public:
    QString mode; // "app" or "bootloader"
    int protocol = 0;
    QString cliVersion;
    QString bootVersion;
    QString device;
    QString hwVersion;
    QString serialId;
    QString fwVersion;

    bool isBootloader() const { return mode == QLatin1String("bootloader"); }
    friend bool operator==(const DeviceIdentity &, const DeviceIdentity &) = default;
};

Q_DECLARE_METATYPE(DeviceIdentity)
