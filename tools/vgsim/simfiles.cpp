// SPDX-License-Identifier: MIT
#include "simfiles.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <algorithm>

namespace {

// Serialises the virtual gauge's stored files and applies its naming rules. Points lines and
// B-scans are built as text byte arrays with CR LF endings, while the A-scan is a fixed 504-byte
// little-endian block. The record helpers treat a points file as a header line followed by one
// record per line. The name helpers check, compare, number and sort names as the gauge does, and
// simWriteFile stores a result with a chosen modification time.
QByteArray twoDigits(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

QByteArray dateText(const QDate &date)
{
    // The year is cut to two digits, so 7 May 2024 becomes "24.05.07".
    return twoDigits(date.year() % 100) + '.' + twoDigits(date.month()) + '.' + twoDigits(date.day());
}

QByteArray timeText(const QTime &time)
{
    return twoDigits(time.hour()) + ':' + twoDigits(time.minute()) + ':' + twoDigits(time.second());
}

} // namespace

QByteArray simPointsHeader(const QString &serial)
{
    return "SerialId;" + serial.toUtf8() + "\r\n";
}

void simAppendPointsLine(QByteArray &bytes, const SimPointsRecord &record)
{
    // Written digit by digit: seeding writes tens of thousands of these.
    char line[64];
    char *out = line;
    // two writes only the last two digits of its value, so it expects 0 to 99: 7 gives "07".
    const auto two = [&](int value) {
        *out++ = char('0' + value / 10 % 10);
        *out++ = char('0' + value % 10);
    };
    // number collects the digits of a non-negative value in reverse, then copies them out in
    // order, so 5920 gives "5920". The count < 11 bound keeps the digits array in range.
    const auto number = [&](int value) {
        char digits[12];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 11);
        while (count > 0)
            *out++ = digits[--count];
    };
    int year = 0;
    int month = 0;
    int day = 0;
    record.when.date().getDate(&year, &month, &day);
    const QTime time = record.when.time();
    two(year % 100);
    *out++ = '.';
    two(month);
    *out++ = '.';
    two(day);
    *out++ = ';';
    two(time.hour());
    *out++ = ':';
    two(time.minute());
    *out++ = ':';
    two(time.second());
    *out++ = ';';
    // Negative thickness is clamped to 0. 1234 hundredths gives "12.34" and 5 gives "0.05".
    number(std::max(0, record.thickness) / 100);
    *out++ = '.';
    two(std::max(0, record.thickness) % 100);
    // Speed, mode and probe are clamped the same way, each after its own semicolon.
    for (const int value : {record.speed, record.mode, record.probe}) {
        *out++ = ';';
        number(std::max(0, value));
    }
    *out++ = '\r';
    *out++ = '\n';
    bytes.append(line, out - line);
}

QByteArray simMillimetres(int hundredths)
{
    // 1205 hundredths gives "12.05".
    return QByteArray::number(hundredths / 100) + '.' + twoDigits(hundredths % 100);
}

QByteArray simLegacyMillimetres(int hundredths)
{
    // 1205 hundredths gives "12.5", while 1250 gives "12.50".
    return QByteArray::number(hundredths / 100) + '.' + QByteArray::number(hundredths % 100);
}

QByteArray simAScanBytes(const SimAScan &scan)
{
    QByteArray bytes(simAScanSize, '\0');
    auto *data = reinterpret_cast<uchar *>(bytes.data());
    // The layout is: bytes 0–3 marker, 4–7 serial, 8–13 time then date (year minus 2000), 14–17
    // thickness and speed, 18–21 mode, probe, threshold and peak count. Bytes 22–23 stay zero.
    qToLittleEndian<quint32>(simAScanMarker, data);
    qToLittleEndian<quint32>(scan.serial, data + 4);
    const QDate date = scan.when.date();
    const QTime time = scan.when.time();
    data[8] = uchar(time.hour());
    data[9] = uchar(time.minute());
    data[10] = uchar(time.second());
    data[11] = uchar(date.year() - 2000);
    data[12] = uchar(date.month());
    data[13] = uchar(date.day());
    qToLittleEndian<quint16>(scan.thickness, data + 14);
    qToLittleEndian<quint16>(scan.speed, data + 16);
    data[18] = scan.mode;
    data[19] = scan.probe;
    data[20] = scan.threshold;
    // Peaks beyond 60 are dropped. Slot i starts at byte 24 + 8i, so the 60th slot ends at byte
    // 503, the last of 504, and byte 7 of each slot stays zero.
    const int count = std::min<int>(int(scan.peaks.size()), simAScanSlots);
    data[21] = uchar(count);
    for (int i = 0; i < count; ++i) {
        uchar *slot = data + 24 + 8 * i;
        qToLittleEndian<quint32>(scan.peaks[i].depth, slot);
        qToLittleEndian<quint16>(scan.peaks[i].level, slot + 4);
        slot[6] = scan.peaks[i].marker;
    }
    return bytes;
}

QByteArray simBScanBytes(const SimBScan &scan)
{
    QByteArray bytes = "B-Scan;" + dateText(scan.when.date()) + ';' + timeText(scan.when.time()) + ';'
        + scan.serial.toUtf8() + ';' + QByteArray::number(scan.speed) + ';' + QByteArray::number(scan.mode) + ';'
        + QByteArray::number(scan.probe) + "\r\n";
    // About eight bytes are reserved per value, such as "123.45" followed by CR LF.
    bytes.reserve(bytes.size() + scan.values.size() * 8);
    for (const int value : scan.values)
        bytes += (scan.legacy ? simLegacyMillimetres(value) : simMillimetres(value)) + "\r\n";
    return bytes;
}

QString simScanFileName(const QDateTime &when, const QString &extension)
{
    return when.toString(QStringLiteral("yyMMddHHmmss")) + extension;
}

qint64 simCountRecords(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return 0;
    // Counts lines, adding one for a last line without LF, then subtracts the header.
    // "h\r\na\r\nb" has two LFs, three lines and two records; a header alone gives 0.
    qint64 lines = bytes.count('\n');
    if (!bytes.endsWith('\n'))
        ++lines;
    return std::max<qint64>(0, lines - 1);
}

std::optional<QByteArray> simRemoveRecord(const QByteArray &bytes, qint64 index)
{
    if (index < 0)
        return std::nullopt;
    // Line starts: 0 and after every LF that is not the last byte.
    qint64 start = 0;
    // The loop steps past the header and `index` records. Record 0 needs the LF that ends the
    // header, and that LF must not be the last byte; otherwise there is no such record.
    for (qint64 line = 0; line < index + 1; ++line) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0 || lf + 1 >= bytes.size())
            return std::nullopt;
        start = lf + 1;
    }
    const qsizetype lf = bytes.indexOf('\n', start);
    // The record's line goes together with its LF; a last line without LF is removed to the end of
    // the bytes.
    const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
    QByteArray result = bytes;
    result.remove(start, end - start);
    return result;
}

std::optional<QString> simNameProblem(const QString &name, bool project)
{
    if (name.isEmpty())
        return QStringLiteral("empty");
    // The limit is 63 bytes of UTF-8, so a name of 32 Cyrillic letters, which is 64 bytes, is too
    // long.
    if (name.toUtf8().size() > 63)
        return QStringLiteral("too_long");
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("bad_char");
    }
    if (name.startsWith(u'.'))
        return QStringLiteral("leading_dot");
    if (name.endsWith(u' ') || name.endsWith(u'.'))
        return QStringLiteral("trailing");
    if (project) {
        const QString lower = name.toLower();
        // Project names may not be either scan folder or lost.dir, in any case.
        if (lower == QLatin1String(simAScanFolder) || lower == QLatin1String(simBScanFolder) || lower == u"lost.dir")
            return QStringLiteral("reserved");
    }
    return std::nullopt;
}

bool simSameName(const QString &a, const QString &b)
{
    // Both names are lowercased with Ukrainian locale rules before comparing, so "Проект" and
    // "ПРОЕКТ" match.
    static const QLocale ukrainian(QLocale::Ukrainian, QLocale::Ukraine);
    return ukrainian.toLower(a) == ukrainian.toLower(b);
}

bool simIsProjectFolder(const QString &name)
{
    if (name.startsWith(u'.'))
        return false;
    static const QSet<QString> reserved = {QLatin1String(simAScanFolder), QLatin1String(simBScanFolder),
        QStringLiteral("lost.dir"), QStringLiteral("system volume information"), QStringLiteral("$recycle.bin")};
    // Names are lowercased before lookup, so "A-Scan" and "$RECYCLE.BIN" count as reserved too.
    return !reserved.contains(name.toLower());
}

QString simWithCsvExtension(const QString &name)
{
    // A name already ending in .csv, in any case, is kept: "DATA.CSV" stays as it is, while "data"
    // becomes "data.csv".
    return name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".csv");
}

int simNextFreeNumber(const QStringList &names, const QString &suffix)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QSet<int> taken;
    int largest = 0;
    for (const QString &name : names) {
        // Only names made of digits followed by the suffix count, and the suffix is matched
        // without regard to case.
        if (name.size() <= suffix.size() || !name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        const QString number = name.left(name.size() - suffix.size());
        if (!digits.match(number).hasMatch())
            continue;
        bool ok = false;
        // More than five digits skips toInt and counts as 10000, out of range. "0012.csv" counts
        // as 12.
        const int value = number.size() > 5 ? 10000 : number.toInt(&ok);
        if (!ok || value > 9999)
            continue;
        taken.insert(value);
        largest = std::max(largest, value);
    }
    // Normally the result is one past the largest: with 0001 and 0005 taken it is 6. Only when
    // 9999 is taken does it look for the lowest gap, and with all 9999 used it returns 1.
    if (largest < 9999)
        return largest + 1;
    for (int n = 1; n <= 9999; ++n) {
        if (!taken.contains(n))
            return n;
    }
    return 1;
}

QString simNumberedName(int number, const QString &suffix)
{
    // The number is zero-padded to four digits, so 6 gives "0006"; a larger number is not cut.
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')) + suffix;
}

namespace {

// Case-insensitive, runs of digits by their value, other characters by code:
// what a small firmware does without collation tables.
int compareNames(const QString &a, const QString &b)
{
    // i and j advance separately because a digit run is consumed whole, and the runs can differ in
    // length.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            QStringView numberA = QStringView(a).sliced(startA, i - startA);
            QStringView numberB = QStringView(b).sliced(startB, j - startB);
            // Leading zeros are stripped but one digit is kept, so "007" equals "7", and "10"
            // comes after "9" by its length.
            while (numberA.size() > 1 && numberA.front() == u'0')
                numberA = numberA.sliced(1);
            while (numberB.size() > 1 && numberB.front() == u'0')
                numberB = numberB.sliced(1);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size() ? -1 : 1;
            if (const int order = numberA.compare(numberB); order != 0)
                return order;
            continue;
        }
        const char32_t ca = a[i].toCaseFolded().unicode();
        const char32_t cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name is a prefix of the other, the shorter comes first: "a" before "a1".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Names equal under these rules, such as "a07" and "A7", fall back to a plain case-sensitive
    // compare, so their order is fixed.
    return a.compare(b);
}

} // namespace

void simSortNames(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return compareNames(a, b) < 0; });
}

bool simWriteFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Flushed before the time is set, so that closing cannot touch it again.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    // An invalid time leaves the time the system gave. Only the write and flush decide the result,
    // not setFileTime.
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    file.close();
    return written;
}
