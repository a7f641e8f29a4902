// SPDX-License-Identifier: MIT
#include "portrecord.h"

#include <QVariantMap>

namespace {

// Reads one serial_list entry map into a PortRecord. The path is always converted to text, even
// when it is missing. The other fields become nullopt when they are null or missing, and vid and
// pid also become nullopt when they do not convert to an int.
std::optional<QString> textOrNothing(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<int> numberOrNothing(const QVariant &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (value.isNull() || !ok)
        return std::nullopt;
    return number;
}

} // namespace

PortRecord PortRecord::fromVariant(const QVariant &entry)
{
    const QVariantMap map = entry.toMap();
    return PortRecord{
        map.value(QStringLiteral("path")).toString(),
        numberOrNothing(map.value(QStringLiteral("vid"))),
        numberOrNothing(map.value(QStringLiteral("pid"))),
        textOrNothing(map.value(QStringLiteral("product"))),
        textOrNothing(map.value(QStringLiteral("manufacturer"))),
        textOrNothing(map.value(QStringLiteral("serialNumber"))),
    };
}
