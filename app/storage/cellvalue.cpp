// SPDX-License-Identifier: MIT
#include "cellvalue.h"

#include "numbertext.h"

QString CellValue::toText() const
{
    // kind() is the variant's index, so the Kind order must match the order of the variant's
    // alternatives.
    switch (kind()) {
    case Kind::Absent:
        return {};
    case Kind::Number: {
        char buffer[kNumberTextMax];
        return QString::fromLatin1(buffer, writeNumberText(buffer, number()) - buffer);
    }
    case Kind::Text:
        return text();
    case Kind::DateTime: {
        const QDateTime &dt = dateTime();
        // Converted to UTC first, so a local time prints as its UTC instant.
        return dt.isValid() ? dt.toUTC().toString(Qt::ISODateWithMs) : QString();
    }
    }
    return {};
}
