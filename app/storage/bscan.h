// SPDX-License-Identifier: MIT
#pragma once

#include "measurementtables.h"
#include "parsewarning.h"

#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

// A parsed B-scan: a run of thickness readings under a header line.
struct BScan
{
    Q_GADGET
    Q_PROPERTY(QVariant date READ dateValue)
    Q_PROPERTY(QVariant time READ timeValue)
    Q_PROPERTY(QVariant serialId READ serialIdValue)
    Q_PROPERTY(QVariant speed READ speedValue)
    Q_PROPERTY(QVariant modeRaw READ modeRawValue)
    Q_PROPERTY(QString mode READ modeKey)
    Q_PROPERTY(QVariant probe READ probeValue)
    Q_PROPERTY(QVariantList values READ valueList)
    Q_PROPERTY(bool legacy MEMBER legacy)
    Q_PROPERTY(QVariantList warnings READ warningList)

public:
    // Header fields; each is absent when the header is bad or the field does not match.
    std::optional<QString> date;     // 20YY-MM-DD
    std::optional<QString> time;     // hh:mm:ss
    std::optional<QString> serialId; // digits
    std::optional<int> speed;        // m/s
    std::optional<int> modeRaw;
    ModeKind mode = ModeKind::Unknown;
    std::optional<int> probe;
    QList<int> values;   // hundredths of a millimetre; 0 is a measurement without a reading
    bool legacy = false; // some value had a one-digit fraction (read as hundredths)
    QList<ParseWarning> warnings;

    QVariant dateValue() const { return date ? QVariant(*date) : QVariant(); }
    QVariant timeValue() const { return time ? QVariant(*time) : QVariant(); }
    QVariant serialIdValue() const { return serialId ? QVariant(*serialId) : QVariant(); }
    QVariant speedValue() const { return speed ? QVariant(*speed) : QVariant(); }
    QVariant modeRawValue() const { return modeRaw ? QVariant(*modeRaw) : QVariant(); }
    QVariant probeValue() const { return probe ? QVariant(*probe) : QVariant(); }
    QString modeKey() const { return modeKindKey(mode); }
    QVariantList valueList() const;
    QVariantList warningList() const;
    friend bool operator==(const BScan &, const BScan &) = default;
};

// Reads a B-scan; never fails: unreadable lines become warnings.
BScan parseBScan(QByteArrayView bytes);
BScan parseBScan(const QString &text);
inline BScan parseBScan(const QByteArray &bytes)
{
    return parseBScan(QByteArrayView(bytes));
}

Q_DECLARE_METATYPE(BScan)
