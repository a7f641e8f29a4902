// SPDX-License-Identifier: MIT
#include "transport.h"

QString transportKindName(TransportKind kind)
{
    // Any kind other than Usb is named "ble".
    return kind == TransportKind::Usb ? QStringLiteral("usb") : QStringLiteral("ble");
}

QCoro::Task<> closeQuietly(TransportPtr transport)
{
    // Every exception from close is swallowed, whatever its type.
    try {
        co_await transport->close();
    } catch (...) {
    }
}
