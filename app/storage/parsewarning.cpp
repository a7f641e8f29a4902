// SPDX-License-Identifier: MIT
#include "parsewarning.h"

#include "localization.h"

// Each enumerator has its case; the empty string is reached only by a value outside the enum.
QString parseCodeKey(ParseCode code)
{
    switch (code) {
    case ParseCode::Empty:
        return QStringLiteral("empty");
    case ParseCode::BadHeader:
        return QStringLiteral("bad_header");
    case ParseCode::BadRecord:
        return QStringLiteral("bad_record");
    case ParseCode::BadValue:
        return QStringLiteral("bad_value");
    case ParseCode::BadSize:
        return QStringLiteral("bad_size");
    case ParseCode::BadMarker:
        return QStringLiteral("bad_marker");
    case ParseCode::BadCount:
        return QStringLiteral("bad_count");
    }
    return {};
}

QString parseCodeText(ParseCode code)
{
    // The translation key is "parse." plus the code's key, e.g. BadHeader looks up
    // "parse.bad_header".
    return translate(QStringLiteral("parse.") + parseCodeKey(code));
}

QString ParseWarning::label() const
{
    // A line of 0 or less means the whole file, so no line prefix is added.
    if (line <= 0)
        return parseCodeText(code);
    return translate(QStringLiteral("parse.line"), {{QStringLiteral("n"), line}}) + QStringLiteral(": ")
        + parseCodeText(code);
}
