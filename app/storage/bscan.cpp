// SPDX-License-Identifier: MIT
#include "bscan.h"

#include "formatbytes.h"

using namespace formatbytes;

namespace {

void readHeader(QByteArrayView line, BScan &scan)
{
    QByteArrayView fields[7];
    qsizetype count = 0;
    qsizetype start = 0;
    // Collects at most seven fields; text after the seventh semicolon is ignored, so
    // "B-Scan;a;b;c;d;e;f;g" drops "g".
    while (count < 7) {
        const qsizetype semicolon = line.indexOf(';', start);
        const qsizetype stop = semicolon < 0 ? line.size() : semicolon;
        fields[count++] = line.sliced(start, stop - start);
        if (semicolon < 0)
            break;
        start = semicolon + 1;
    }
    // On a bad header only a line-1 warning is added, and every header field stays absent.
    if (count < 7 || fields[0] != QByteArrayView("B-Scan")) {
        scan.warnings.append({1, ParseCode::BadHeader, QString::fromUtf8(line)});
        return;
    }
    QByteArray scratch;
    const auto field = [&](int i) {
        QByteArrayView text = fields[i];
        // A field that trimAscii rejects is replaced by "-" before it reaches the field readers.
        return trimAscii(text, scratch) ? text : QByteArrayView("-");
    };
    scan.date = dateField(field(1));
    scan.time = timeField(field(2));
    // The serial is kept only when it is all digits; otherwise it stays absent.
    if (const QByteArrayView serial = field(3); allDigits(serial))
        scan.serialId = QString::fromLatin1(serial);
    scan.speed = digitsValue(field(4));
    scan.modeRaw = digitsValue(field(5));
    scan.mode = modeKind(scan.modeRaw);
    scan.probe = digitsValue(field(6));
}

} // namespace

QVariantList BScan::valueList() const
{
    QVariantList list;
    list.reserve(values.size());
    for (const int value : values)
        list.append(value);
    return list;
}

QVariantList BScan::warningList() const
{
    QVariantList list;
    list.reserve(warnings.size());
    for (const ParseWarning &warning : warnings)
        list.append(QVariant::fromValue(warning));
    return list;
}

BScan parseBScan(QByteArrayView bytes)
{
    BScan scan;
    const QByteArrayView text = withoutBom(bytes);
    if (text.isEmpty()) {
        scan.warnings.append({0, ParseCode::Empty, {}});
        return scan;
    }
    LineReader lines(text);
    QByteArrayView line;
    // The first line is always taken as the header, even when it is blank.
    lines.next(line);
    readHeader(line, scan);

    QByteArray scratch;
    qint64 number = 1;
    while (lines.next(line)) {
        ++number;
        QByteArrayView trimmed = line;
        const bool ascii = trimAscii(trimmed, scratch);
        // Blank lines are skipped without a warning but still counted, so later warnings keep
        // their true line numbers.
        if (ascii && trimmed.isEmpty())
            continue;
        bool oneDigit = false;
        // A line with non-ASCII text is not parsed and goes straight to a warning.
        const auto value = ascii ? hundredths(trimmed, OneDigitFraction::Hundredths, &oneDigit) : std::nullopt;
        if (!value) {
            scan.warnings.append({number, ParseCode::BadValue, QString::fromUtf8(line).trimmed()});
            continue;
        }
        scan.values.append(*value);
        // Once any value has a one-digit fraction, the whole scan is marked legacy.
        scan.legacy = scan.legacy || oneDigit;
    }
    return scan;
}

BScan parseBScan(const QString &text)
{
    // Converts to UTF-8, and the temporary array lives until the byte parser returns.
    return parseBScan(QByteArrayView(text.toUtf8()));
}
