// SPDX-License-Identifier: MIT
#include "blegauge.h"

#include <QRegularExpression>

std::optional<BleGauge::Name> parseGaugeName(const QString &name)
{
    // Unicode properties so that \s takes any white space; digits stay ASCII.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("(VG-[0-9]+)\\s+([0-9]{5})")),
                                            QRegularExpression::UseUnicodePropertiesOption);
    // Anchored match on the trimmed name: "VG-" and digits, white space, then exactly five digits.
    // " VG-100  12345 " parses, but "VG-100 1234" does not.
    const QRegularExpressionMatch match = pattern.match(name.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return BleGauge::Name{match.captured(1), match.captured(2)};
}

QString bleLabel(const QString &name)
{
    if (const auto parsed = parseGaugeName(name))
        return QStringLiteral("%1 · SN %2").arg(parsed->model, parsed->sn);
    // A name that is not a gauge's is shown as advertised; only an empty name becomes "BLE".
    return name.isEmpty() ? QStringLiteral("BLE") : name;
}

SignalStrength signalStrength(int rssi)
{
    // The bounds are inclusive: -65 is Strong, -66 and -80 are Medium, and -81 is Weak.
    if (rssi >= -65)
        return SignalStrength::Strong;
    return rssi >= -80 ? SignalStrength::Medium : SignalStrength::Weak;
}
