#include "transport.h"

QString transportKindName(TransportKind kind)
{
    return kind == TransportKind::Usb ? QStringLiteral("usb") : QStringLiteral("ble");
}
