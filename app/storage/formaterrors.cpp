// SPDX-License-Identifier: MIT
#include "formaterrors.h"

// The type name reported for files unreadable as their kind.
QString FormatError::name() const
{
    return QStringLiteral("FormatError");
}

// The type name reported for out-of-range indexes.
QString RangeError::name() const
{
    return QStringLiteral("RangeError");
}
