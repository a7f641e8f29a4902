// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QString>

// What a parser found wrong with one line (or, at line 0, with the whole file).
enum class ParseCode {
    Empty,     // points and B-scan files, line 0
    BadHeader, // points and B-scan files, line 1
    BadRecord, // points files
    BadValue,  // B-scan files
    BadSize,   // A-scans
    BadMarker, // A-scans
    BadCount,  // A-scans
};

// "empty", "bad_header", ...
QString parseCodeKey(ParseCode code);
// The code's message in the interface language ("invalid record").
QString parseCodeText(ParseCode code);

struct ParseWarning
{
    Q_GADGET
    Q_PROPERTY(qint64 line MEMBER line)
    Q_PROPERTY(QString code READ codeKey)
    Q_PROPERTY(QString text MEMBER text)

public:
    qint64 line = 0; // 1-based; 0 for the whole file
    ParseCode code = ParseCode::Empty;
    QString text; // the offending line or value, if any

    QString codeKey() const { return parseCodeKey(code); }
    // "line 3: invalid record", or the message alone at line 0; the offending text is shown apart.
    Q_INVOKABLE QString label() const;

    friend bool operator==(const ParseWarning &, const ParseWarning &) = default;
};

Q_DECLARE_METATYPE(ParseWarning)
