// SPDX-License-Identifier: MIT
#pragma once

#include "measurementtables.h"
#include "parsewarning.h"

#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// One peak of an A-scan.
struct AScanPoint
{
    Q_GADGET
    Q_PROPERTY(qint64 thickness MEMBER thickness)
    Q_PROPERTY(int level MEMBER level)
    Q_PROPERTY(int marker MEMBER marker)

public:
    qint64 thickness = 0; // depth of the peak, hundredths of a millimetre
    int level = 0;        // dB
    int marker = 0;       // 0 a plain peak, n the n-th echo

    friend bool operator==(const AScanPoint &, const AScanPoint &) = default;
};

// A parsed A-scan: a binary snapshot of the echo signal.
struct AScan
{
    Q_GADGET
    Q_PROPERTY(qint64 serialId MEMBER serialId)
    Q_PROPERTY(QString datetime MEMBER datetime)
    Q_PROPERTY(int thickness MEMBER thickness)
    Q_PROPERTY(int speed MEMBER speed)
    Q_PROPERTY(int modeRaw MEMBER modeRaw)
    Q_PROPERTY(QString mode READ modeKey)
    Q_PROPERTY(int probe MEMBER probe)
    Q_PROPERTY(int threshold MEMBER threshold)
    Q_PROPERTY(QVariantList points READ pointList)
    Q_PROPERTY(QVariantList warnings READ warningList)

public:
    static constexpr qsizetype kHeaderSize = 24;
    static constexpr qsizetype kNominalSize = 504;
    static constexpr int kMaxPoints = 60;
    static constexpr quint32 kMarker = 0xA5CA0001;

    qint64 serialId = 0;
    QString datetime; // YYYY-MM-DDThh:mm:ss
    int thickness = 0; // hundredths of a millimetre; 0 = none
    int speed = 0;     // m/s
    int modeRaw = 0;
    ModeKind mode = ModeKind::Unknown;
    int probe = 0;
    int threshold = 0;
    QList<AScanPoint> points; // at most 60
    QList<ParseWarning> warnings;

    QString modeKey() const { return modeKindKey(mode); }
    QVariantList pointList() const;
    QVariantList warningList() const;
    friend bool operator==(const AScan &, const AScan &) = default;
};

// Reads an A-scan. Throws FormatError ("A-scan file too short") below 24 bytes;
// any other oddity becomes a warning.
AScan parseAScan(QByteArrayView bytes);

Q_DECLARE_METATYPE(AScanPoint)
Q_DECLARE_METATYPE(AScan)
