// SPDX-License-Identifier: MIT
#pragma once

#include "v2line.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

// The charger's state, derived from the gauge's accessory-port record.
struct ChargeState
{
    Q_GADGET
    Q_PROPERTY(QString state MEMBER state)
    Q_PROPERTY(QVariant limitMa READ limitValue)
    Q_PROPERTY(QVariant lost READ lostValue)
    Q_PROPERTY(bool fault READ isFault)

public:
    QString state;               // the charger's state word
    bool noLimit = false;        // the gauge reported no current limit
    std::optional<int> limitMa;  // the current limit, when reported as a number
    std::optional<int> lost;     // count of lost charger settings

    // Nothing without a record or without a charger state in it.
    static std::optional<ChargeState> from(const std::optional<V2Fields> &periph);
    // fault, vbus_ovp, sleep, poor_input, bat_ovp, thermal, timer, no_battery.
    static bool isFaultState(const QString &state);

    bool isFault() const { return isFaultState(state); }
    // null for no limit, the number, or undefined when not reported.
    QVariant limitValue() const;
    QVariant lostValue() const;
    friend bool operator==(const ChargeState &, const ChargeState &) = default;
};

Q_DECLARE_METATYPE(ChargeState)
