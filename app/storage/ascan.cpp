// SPDX-License-Identifier: MIT
#include "ascan.h"

#include "formaterrors.h"

#include <QtEndian>
#include <algorithm>

namespace {

quint32 u32(const uchar *p)
{
    // Reads four little-endian bytes from any alignment; the caller must keep p at least four
    // bytes before the end.
    return qFromLittleEndian<quint32>(p);
}

quint16 u16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

QString twoDigits(int value)
{
    // Pads to two digits with zeros, so 7 gives "07"; a larger value keeps all its digits, so 255
    // gives "255".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QVariantList AScan::pointList() const
{
    QVariantList list;
    list.reserve(points.size());
    for (const AScanPoint &point : points)
        list.append(QVariant::fromValue(point));
    return list;
}

QVariantList AScan::warningList() const
{
    QVariantList list;
    list.reserve(warnings.size());
    for (const ParseWarning &warning : warnings)
        list.append(QVariant::fromValue(warning));
    return list;
}

AScan parseAScan(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    // This is the only hard failure, because every header offset read below lies within the first
    // 24 bytes.
    if (size < AScan::kHeaderSize)
        throw FormatError(QStringLiteral("A-scan file too short"));
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());

    AScan scan;
    // A size other than 504 is only noted and parsing goes on.
    if (size != AScan::kNominalSize)
        scan.warnings.append({0, ParseCode::BadSize, QString::number(size)});
    const quint32 marker = u32(data);
    if (marker != AScan::kMarker)
        scan.warnings.append({0, ParseCode::BadMarker, QString::number(marker, 16)});
    // Points are 8-byte slots after the header, capped at 60: a 504-byte file gives (504 - 24) / 8
    // = 60, and a 100-byte file gives 76 / 8 = 9.
    const int usable = int(std::min<qsizetype>(AScan::kMaxPoints, (size - AScan::kHeaderSize) / 8));
    // The stored point count (byte 21) is clipped to the usable slots, with a warning, so the loop
    // below never reads past the data.
    int count = data[21];
    if (count > usable) {
        scan.warnings.append({0, ParseCode::BadCount, QString::number(count)});
        count = usable;
    }

    scan.serialId = u32(data + 4);
    // Year byte 0..255 after 2000; hour, minute, second, month and day as stored.
    scan.datetime = QString::number(2000 + data[11]) + u'-' + twoDigits(data[12]) + u'-' + twoDigits(data[13]) + u'T'
        + twoDigits(data[8]) + u':' + twoDigits(data[9]) + u':' + twoDigits(data[10]);
    scan.thickness = u16(data + 14);
    scan.speed = u16(data + 16);
    scan.modeRaw = data[18];
    scan.mode = modeKind(scan.modeRaw);
    scan.probe = data[19];
    scan.threshold = data[20];

    scan.points.reserve(count);
    for (int i = 0; i < count; ++i) {
        const uchar *slot = data + AScan::kHeaderSize + 8 * i;
        // Each slot holds a 4-byte thickness, a 2-byte level and a 1-byte marker; its eighth byte
        // is not read.
        scan.points.append({u32(slot), u16(slot + 4), slot[6]});
    }
    return scan;
}
