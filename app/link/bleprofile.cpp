// SPDX-License-Identifier: MIT
#include "bleprofile.h"

const QList<BleProfile> &bleProfiles()
{
    // A single module. Notify and write use the same characteristic, and writes go with response
    // in chunks of at most 244 bytes.
    static const QList<BleProfile> profiles{
        {QStringLiteral("JDY-23"), bleUuid(0xFFE0), bleUuid(0xFFE1), bleUuid(0xFFE1), true, 244},
    };
    return profiles;
}

QString bleUuid(quint16 shortUuid)
{
    // The short UUID becomes four zero-padded lower-case hex digits: 0xFFE0 gives
    // "0000ffe0-0000-1000-8000-00805f9b34fb".
    return QStringLiteral("0000%1-0000-1000-8000-00805f9b34fb").arg(shortUuid, 4, 16, QLatin1Char('0'));
}
