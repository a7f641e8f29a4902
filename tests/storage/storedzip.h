/*
 * The end record is assumed to be the last 22 bytes with no archive comment. Its offsets lead to
 * the central directory, which is walked entry by entry. Each entry's local header must agree with
 * its directory entry, and each payload is checked with Crc32::of. The first mismatch stops the
 * walk and returns the result with fault set and the entries read so far. part() then looks up an
 * entry's bytes by name.
 */
#pragma once

// Reads back an archive of stored entries through its central directory and
// checks every field the writer fixes; for tests of the ZIP and XLSX writers.
#include "crc32.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct StoredEntry
{
    QString name;
    QByteArray data;
};

struct StoredZip
{
    QList<StoredEntry> entries;
    QString fault; // empty when every field was as expected

    // Returns the first entry with that name, or an empty array, so a missing part and an empty
    // part look the same.
    QByteArray part(const QString &name) const
    {
        for (const StoredEntry &e : entries)
            if (e.name == name)
                return e.data;
        return {};
    }
};

inline StoredZip readStoredZip(const QByteArray &zip)
{
    StoredZip result;
    // Byte by byte: under the sanitizers GCC's bounds check misreads constData() + at.
    const auto u16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    const auto fail = [&](const QString &why) {
        result.fault = why;
        return result;
    };
    // 22 bytes is the size of an end record with an empty comment, the smallest valid archive.
    if (zip.size() < 22)
        return fail(QStringLiteral("too short"));
    const qsizetype end = zip.size() - 22;
    // Disk numbers must be 0 and the comment length at end + 20 must be 0, which is why the record
    // can be taken as sitting at exactly size - 22.
    if (u32(end) != 0x06054B50 || u16(end + 4) != 0 || u16(end + 6) != 0 || u16(end + 20) != 0)
        return fail(QStringLiteral("end record"));
    const int count = u16(end + 10);
    if (u16(end + 8) != count)
        return fail(QStringLiteral("entry counts differ"));
    // The directory offset plus its size must land on the end record. For example, an offset of
    // 100 and a size of 51 need end to be 151.
    qsizetype dir = u32(end + 16);
    if (dir + qsizetype(u32(end + 12)) != end)
        return fail(QStringLiteral("directory size or offset"));
    // Entries must be packed with no gaps. The first local header sits at 0, and each next one
    // follows the previous entry's data.
    qsizetype expectedLocal = 0;
    for (int i = 0; i < count; ++i) {
        // Each directory entry needs: versions 20 and 20, flag 0x0800, method 0 (stored), the
        // writer's fixed time and date, and zero extra, comment, disk and attribute fields.
        if (u32(dir) != 0x02014B50 || u16(dir + 4) != 20 || u16(dir + 6) != 20 || u16(dir + 8) != 0x0800
            || u16(dir + 10) != 0 || u16(dir + 12) != 0 || u16(dir + 14) != 33 || u16(dir + 30) != 0
            || u16(dir + 32) != 0 || u16(dir + 34) != 0 || u16(dir + 36) != 0 || u32(dir + 38) != 0)
            return fail(QStringLiteral("central header %1").arg(i));
        const quint32 crc = u32(dir + 16);
        const quint32 size = u32(dir + 20);
        const int nameLength = u16(dir + 28);
        const qsizetype local = u32(dir + 42);
        const QByteArray name = zip.mid(dir + 46, nameLength);
        // The local header must repeat the directory's flags, method, time, date, CRC, name length
        // and name. Both sizes must be equal in both headers, as befits stored data.
        if (local != expectedLocal || u32(local) != 0x04034B50 || u16(local + 4) != 20
            || u16(local + 6) != 0x0800 || u16(local + 8) != 0 || u16(local + 10) != 0
            || u16(local + 12) != 33 || u32(local + 14) != crc || u32(local + 18) != size
            || u32(local + 22) != size || u32(dir + 24) != size || u16(local + 26) != nameLength
            || u16(local + 28) != 0 || zip.mid(local + 30, nameLength) != name)
            return fail(QStringLiteral("local header %1").arg(i));
        // QByteArray::mid returns fewer bytes when the data runs past the end, so a short payload
        // shows up in the checksum comparison.
        const QByteArray data = zip.mid(local + 30 + nameLength, size);
        if (Crc32::of(data) != crc)
            return fail(QStringLiteral("checksum of %1").arg(QString::fromUtf8(name)));
        result.entries.append({QString::fromUtf8(name), data});
        // For example, an entry at 0 with a 5-byte name and 10 data bytes puts the next local
        // header at 45.
        expectedLocal = local + 30 + nameLength + size;
        dir += 46 + nameLength;
    }
    // The last entry's data must end exactly where the directory begins. With no entries, the
    // directory offset must be 0.
    if (expectedLocal != qsizetype(u32(end + 16)))
        return fail(QStringLiteral("gap before the directory"));
    return result;
}
