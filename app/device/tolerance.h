// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

// The live page's tolerance band, in raw thickness units (hundredths of a millimetre).
struct Tolerance
{
    // Where a reading lies against the band.
    enum class Mark { None, Ok, Below, Above };

    bool enabled = false;
    int min = 900;
    int max = 1100;

    // This band with the fields of `map` that have the right type laid over it;
    // a number is rounded, and one beyond int's range is not taken.
    Tolerance overlaid(const QVariantMap &map) const;
    // {enabled, min, max}
    QVariantMap toMap() const;
    // None while disabled, without a reading or without contact; both limits are
    // inside, and crossed limits are not put right (below wins).
    Mark mark(std::optional<int> value, bool contact) const;
    // A limit typed in millimetres ("9,5" or "9.5") in raw units; nothing for a
    // text that is not a finite, non-negative number.
    static std::optional<int> parseLimit(QString text);
    friend bool operator==(const Tolerance &, const Tolerance &) = default;
};
