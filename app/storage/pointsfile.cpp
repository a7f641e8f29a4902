// SPDX-License-Identifier: MIT
#include "pointsfile.h"

#include "formatbytes.h"
#include "formaterrors.h"

#include <algorithm>
#include <cstring>

using namespace formatbytes;

namespace {

// "SerialId;" + digits + optional whitespace: the digits.
std::optional<QString> headerSerial(QByteArrayView line)
{
    // The prefix match is exact and case-sensitive, and at least one digit must follow. For
    // example, "SerialId;12345 " gives "12345", while "SerialId;12a" and "SerialId;" give nothing.
    static constexpr QByteArrayView prefix("SerialId;");
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QByteArrayView rest = line.sliced(prefix.size());
    qsizetype digits = 0;
    while (digits < rest.size() && isDigit(rest[digits]))
        ++digits;
    if (digits == 0)
        return std::nullopt;
    // The tail is decoded so that Unicode whitespace after the digits is accepted too; any other
    // character rejects the header.
    const QString tail = QString::fromUtf8(rest.sliced(digits));
    for (const QChar c : tail) {
        if (!c.isSpace())
            return std::nullopt;
    }
    return QString::fromLatin1(rest.first(digits));
}

// Splits off the first six ";"-separated fields; false with fewer.
bool sixFields(QByteArrayView line, QByteArrayView (&fields)[6])
{
    const char *const data = line.data();
    const qsizetype size = line.size();
    qsizetype start = 0;
    int found = 0;
    // The loop stops at the fifth separator. The sixth field runs only to the next ';' or the
    // line's end, so "a;b;c;d;e;f;g" yields "f" as the sixth field and ignores "g".
    for (qsizetype i = 0; i < size && found < 5; ++i) {
        if (data[i] == ';') {
            fields[found++] = QByteArrayView(data + start, i - start);
            start = i + 1;
        }
    }
    if (found < 5)
        return false;
    qsizetype stop = start;
    while (stop < size && data[stop] != ';')
        ++stop;
    fields[5] = QByteArrayView(data + start, stop - start);
    return true;
}

// The field's text in `text`, reusing its storage when nothing else shares it.
void assignLatin1(QString &text, QByteArrayView field)
{
    // The fields have passed trimAscii, so widening each byte as Latin-1 gives the same characters
    // as UTF-8 decoding would.
    text.resize(field.size());
    QChar *out = text.data();
    for (const char c : field)
        *out++ = QLatin1Char(c);
}

// Collects the whole file, the records' texts only when asked for.
class PointsCollector : public PointsVisitor
{
public:
    PointsCollector(PointsFile &file, bool texts)
        : m_file(file)
        , m_texts(texts)
    {
    }

    bool wantsTexts() const override { return m_texts; }
    void header(const std::optional<QString> &serialId) override { m_file.serialId = serialId; }
    void record(const PointsRecord &record) override { m_file.records.append(record); }
    void warning(const ParseWarning &warning) override { m_file.warnings.append(warning); }

private:
    PointsFile &m_file;
    bool m_texts;
};

PointsFile collectPoints(QByteArrayView bytes, bool texts)
{
    PointsFile file;
    // The shortest valid record line takes 26 bytes with its LF.
    file.records.reserve(qsizetype(std::min<qint64>(countLineFeeds(bytes), bytes.size() / 26)) + 1);
    PointsCollector collector(file, texts);
    // The count is the reader's final position: every line after the header, bad ones included.
    file.recordCount = readPoints(bytes, collector);
    return file;
}

} // namespace

QVariantList PointsFile::recordList() const
{
    QVariantList list;
    list.reserve(records.size());
    for (const PointsRecord &record : records)
        list.append(QVariant::fromValue(record));
    return list;
}

QVariantList PointsFile::warningList() const
{
    QVariantList list;
    list.reserve(warnings.size());
    for (const ParseWarning &warning : warnings)
        list.append(QVariant::fromValue(warning));
    return list;
}

// The BOM is stripped before both the line reader and the emptiness check, so a file holding only
// a BOM counts as empty.
PointsReader::PointsReader(QByteArrayView bytes, bool texts)
    : m_lines(withoutBom(bytes))
    , m_texts(texts)
    , m_empty(withoutBom(bytes).isEmpty())
{
    // The constructor consumes the header line, so each next() starts at a line after it. A text
    // with no line leaves the serial unset.
    if (m_lines.next(m_header))
        m_serialId = headerSerial(m_header);
}

PointsReader::Line PointsReader::next()
{
    if (!m_lines.next(m_line))
        return Line::End;
    // The position counts every line after the header, bad lines too.
    ++m_position;
    if (!readRecord())
        return Line::Bad;
    m_record.index = m_position - 1;
    m_record.line = m_position + 1;
    return Line::Record;
}

// Bad lines are skipped silently here; only readPoints turns them into warnings.
bool PointsReader::nextRecord()
{
    for (;;) {
        switch (next()) {
        case Line::Record:
            return true;
        case Line::Bad:
            continue;
        case Line::End:
            return false;
        }
    }
}

// Fills the record from the line (its texts only when asked for); false when the
// line is not a record.
bool PointsReader::readRecord()
{
    QByteArrayView field[6];
    if (!sixFields(m_line, field))
        return false;
    // Each field has its own scratch buffer, because a trimmed field may view it until the end of
    // this function.
    QByteArray scratch[6];
    for (int i = 0; i < 6; ++i) {
        if (!trimAscii(field[i], scratch[i]))
            return false;
    }
    const auto thickness = hundredths(field[2], OneDigitFraction::Tenths);
    const auto speed = digitsValue(field[3]);
    const auto mode = digitsValue(field[4]);
    const auto probe = digitsValue(field[5]);
    // All six fields must match: date and time as two-digit triples, thickness in hundredths, and
    // three int digit fields. If any fails, the whole line is bad.
    if (!isTwoDigitTriple(field[0], '.') || !isTwoDigitTriple(field[1], ':') || !thickness || !speed || !mode || !probe)
        return false;
    if (m_texts) {
        // The last date's 8 bytes and text are cached. Consecutive records with the same date
        // reuse one QString instead of building a new one each time.
        if (m_dates.text.isEmpty() || std::memcmp(m_dates.bytes, field[0].data(), 8) != 0) {
            std::memcpy(m_dates.bytes, field[0].data(), 8);
            m_dates.text = *dateField(field[0]);
        }
        m_record.date = m_dates.text;
        assignLatin1(m_record.time, field[1]);
    }
    m_record.thickness = *thickness;
    m_record.speed = *speed;
    m_record.modeRaw = *mode;
    // Both the raw number and its kind are stored, so unknown modes keep their number for display.
    m_record.mode = modeKind(*mode);
    m_record.probe = *probe;
    return true;
}

qint64 readPoints(QByteArrayView bytes, PointsVisitor &visitor)
{
    // Texts are decoded only when the visitor wants records and their texts; for a count-only
    // visitor the reader skips them.
    PointsReader reader(bytes, visitor.wantsRecords() && visitor.wantsTexts());
    // The header is reported before the emptiness check, so even an empty file delivers its
    // (absent) serial.
    visitor.header(reader.serialId());
    if (reader.isEmpty()) {
        // An empty file gets only the Empty warning and a count of 0, with no BadHeader.
        visitor.warning({0, ParseCode::Empty, {}});
        return 0;
    }
    if (!reader.serialId())
        visitor.warning({1, ParseCode::BadHeader, QString::fromUtf8(reader.headerLine())});
    for (PointsReader::Line line; (line = reader.next()) != PointsReader::Line::End;) {
        if (line == PointsReader::Line::Bad)
            visitor.warning({reader.position() + 1, ParseCode::BadRecord, QString::fromUtf8(reader.line())});
        else if (visitor.wantsRecords())
            visitor.record(reader.record());
    }
    return reader.position();
}

PointsFile parsePoints(QByteArrayView bytes)
{
    return collectPoints(bytes, true);
}

PointsFile parsePointValues(QByteArrayView bytes)
{
    return collectPoints(bytes, false);
}

PointsFile parsePoints(const QString &text)
{
    // The QString is converted to UTF-8 and parsed like file bytes.
    return parsePoints(QByteArrayView(text.toUtf8()));
}

// Counts lines after the header, bad ones included, by LFs plus an unterminated last line. For
// "H\r\nA\r\nB" that is 2 + 1 = 3 lines, giving 2. For "H\n" it is 1 line, giving 0.
qint64 countRecords(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return 0;
    qint64 lines = countLineFeeds(bytes);
    if (bytes.back() != '\n')
        ++lines;
    return std::max<qint64>(0, lines - 1);
}

QByteArray removeRecord(QByteArrayView bytes, qint64 index)
{
    // Index is zero-based among the lines after the header, as in PointsRecord::index.
    const auto notFound = [index] {
        return RangeError(QStringLiteral("record ") + QString::number(index) + QStringLiteral(" not found"));
    };
    if (index < 0)
        throw notFound();
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    // Start of line index + 1: past index + 1 LFs, none of them the last byte.
    qsizetype start = 0;
    // Skips index + 1 LFs, the first being the header's. If an LF is missing, or the one found is
    // the file's last byte, then line index + 1 does not exist and RangeError is thrown.
    for (qint64 skipped = 0; skipped <= index; ++skipped) {
        const auto *lf = start < size ? static_cast<const char *>(std::memchr(data + start, '\n', size_t(size - start))) : nullptr;
        if (!lf || lf - data == size - 1)
            throw notFound();
        start = lf - data + 1;
    }
    const auto *lf = static_cast<const char *>(std::memchr(data + start, '\n', size_t(size - start)));
    // The removed span includes the line's own LF. A last line without an LF is cut to the end, so
    // "H\nA\nB" at index 1 becomes "H\nA\n".
    const qsizetype end = lf ? lf - data + 1 : size;

    // The copy holds everything before the line, then everything after it.
    QByteArray out(size - (end - start), Qt::Uninitialized);
    std::memcpy(out.data(), data, size_t(start));
    std::memcpy(out.data() + start, data + end, size_t(size - end));
    return out;
}

QByteArray newPointsFile(const QString &serialId)
{
    // A fresh file holds only the header line, ended with CRLF, and no records.
    return "SerialId;" + serialId.toUtf8() + "\r\n";
}
