// SPDX-License-Identifier: MIT
#include "livestate.h"

// Converts LiveState's optional fields into QVariants for the views: an absent value, absent
// statistics or absent parameters become an invalid QVariant, and each lift-off in the history
// becomes a null entry.
QVariant LiveState::valueValue() const
{
    return value ? QVariant(*value) : QVariant();
}

QVariant LiveState::statsValue() const
{
    return stats ? QVariant::fromValue(*stats) : QVariant();
}

QVariantList LiveState::historyValue() const
{
    QVariantList list;
    list.reserve(history.size());
    for (const LivePoint &point : history)
        list.append(point.v ? QVariant(*point.v) : QVariant::fromValue(nullptr));
    return list;
}

QVariant LiveState::paramsValue() const
{
    return params ? QVariant::fromValue(*params) : QVariant();
}
