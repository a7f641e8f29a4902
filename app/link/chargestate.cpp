// SPDX-License-Identifier: MIT
#include "chargestate.h"

#include <QRegularExpression>

namespace {

// Only a whole run of digits passes the pattern, so a sign, a space, "none" or empty text gives
// nothing. toInt can still fail on digits too large for an int, such as "99999999999", and that
// also gives nothing.
std::optional<int> digitsValue(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<ChargeState> ChargeState::from(const std::optional<V2Fields> &periph)
{
    if (!periph || !periph->contains(QStringLiteral("chg")))
        return std::nullopt;
    ChargeState charge;
    charge.state = periph->value(QStringLiteral("chg"));
    const QString limit = periph->value(QStringLiteral("chg_lim"));
    // "none" sets noLimit and, having no digits, leaves limitMa empty. A missing chg_lim reads as
    // empty text, so neither of them is set.
    charge.noLimit = limit == QLatin1String("none");
    charge.limitMa = digitsValue(limit);
    charge.lost = digitsValue(periph->value(QStringLiteral("chg_lost")));
    return charge;
}

bool ChargeState::isFaultState(const QString &state)
{
    static const QStringList faults{
        QStringLiteral("fault"),   QStringLiteral("vbus_ovp"), QStringLiteral("sleep"),
        QStringLiteral("poor_input"), QStringLiteral("bat_ovp"), QStringLiteral("thermal"),
        QStringLiteral("timer"),   QStringLiteral("no_battery"),
    };
    return faults.contains(state);
}

QVariant ChargeState::limitValue() const
{
    // noLimit is checked before any number, so the null variant is answered for it.
    if (noLimit)
        return QVariant::fromValue(nullptr);
    return limitMa ? QVariant(*limitMa) : QVariant();
}

QVariant ChargeState::lostValue() const
{
    return lost ? QVariant(*lost) : QVariant();
}
