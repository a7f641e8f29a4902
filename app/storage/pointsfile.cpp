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
    static constexpr QByteArrayView prefix("SerialId;");
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QByteArrayView rest = line.sliced(prefix.size());
    qsizetype digits = 0;
    while (digits < rest.size() && isDigit(rest[digits]))
        ++digits;
    if (digits == 0)
        return std::nullopt;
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

// The last date read: records of one day share its text instead of allocating their own.
struct DateCache
{
    char bytes[8] = {};
    QString text;
};

// The field's text in `text`, reusing its storage when nothing else shares it.
void assignLatin1(QString &text, QByteArrayView field)
{
    text.resize(field.size());
    QChar *out = text.data();
    for (const char c : field)
        *out++ = QLatin1Char(c);
}

// Fills `record` from the line (its texts only when `texts`); false when the line
// is not a record.
bool readRecord(QByteArrayView line, PointsRecord &record, DateCache &dates, bool texts)
{
    QByteArrayView field[6];
    if (!sixFields(line, field))
        return false;
    QByteArray scratch[6];
    for (int i = 0; i < 6; ++i) {
        if (!trimAscii(field[i], scratch[i]))
            return false;
    }
    const auto thickness = hundredths(field[2], OneDigitFraction::Tenths);
    const auto speed = digitsValue(field[3]);
    const auto mode = digitsValue(field[4]);
    const auto probe = digitsValue(field[5]);
    if (!isTwoDigitTriple(field[0], '.') || !isTwoDigitTriple(field[1], ':') || !thickness || !speed || !mode || !probe)
        return false;
    if (texts) {
        if (dates.text.isEmpty() || std::memcmp(dates.bytes, field[0].data(), 8) != 0) {
            std::memcpy(dates.bytes, field[0].data(), 8);
            dates.text = *dateField(field[0]);
        }
        record.date = dates.text;
        assignLatin1(record.time, field[1]);
    }
    record.thickness = *thickness;
    record.speed = *speed;
    record.modeRaw = *mode;
    record.mode = modeKind(*mode);
    record.probe = *probe;
    return true;
}

// Collects the whole file.
class PointsCollector : public PointsVisitor
{
public:
    explicit PointsCollector(PointsFile &file)
        : m_file(file)
    {
    }

    void header(const std::optional<QString> &serialId) override { m_file.serialId = serialId; }
    void record(const PointsRecord &record) override { m_file.records.append(record); }
    void warning(const ParseWarning &warning) override { m_file.warnings.append(warning); }

private:
    PointsFile &m_file;
};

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

qint64 readPoints(QByteArrayView bytes, PointsVisitor &visitor)
{
    const QByteArrayView text = withoutBom(bytes);
    if (text.isEmpty()) {
        visitor.header(std::nullopt);
        visitor.warning({0, ParseCode::Empty, {}});
        return 0;
    }
    LineReader lines(text);
    QByteArrayView line;
    lines.next(line);
    const std::optional<QString> serialId = headerSerial(line);
    visitor.header(serialId);
    if (!serialId)
        visitor.warning({1, ParseCode::BadHeader, QString::fromUtf8(line)});

    qint64 position = 0; // p: position after the header
    DateCache dates;
    PointsRecord record;
    const bool wantsRecords = visitor.wantsRecords();
    while (lines.next(line)) {
        ++position;
        if (readRecord(line, record, dates, wantsRecords)) {
            record.index = position - 1;
            record.line = position + 1;
            if (wantsRecords)
                visitor.record(record);
        } else {
            visitor.warning({position + 1, ParseCode::BadRecord, QString::fromUtf8(line)});
        }
    }
    return position;
}

PointsFile parsePoints(QByteArrayView bytes)
{
    PointsFile file;
    // The shortest valid record line takes 26 bytes with its LF.
    file.records.reserve(qsizetype(std::min<qint64>(countLineFeeds(bytes), bytes.size() / 26)) + 1);
    PointsCollector collector(file);
    file.recordCount = readPoints(bytes, collector);
    return file;
}

PointsFile parsePoints(const QString &text)
{
    return parsePoints(QByteArrayView(text.toUtf8()));
}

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
    const auto notFound = [index] {
        return RangeError(QStringLiteral("record ") + QString::number(index) + QStringLiteral(" not found"));
    };
    if (index < 0)
        throw notFound();
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    // Start of line index + 1: past index + 1 LFs, none of them the last byte.
    qsizetype start = 0;
    for (qint64 skipped = 0; skipped <= index; ++skipped) {
        const auto *lf = start < size ? static_cast<const char *>(std::memchr(data + start, '\n', size_t(size - start))) : nullptr;
        if (!lf || lf - data == size - 1)
            throw notFound();
        start = lf - data + 1;
    }
    const auto *lf = static_cast<const char *>(std::memchr(data + start, '\n', size_t(size - start)));
    const qsizetype end = lf ? lf - data + 1 : size;

    QByteArray out(size - (end - start), Qt::Uninitialized);
    std::memcpy(out.data(), data, size_t(start));
    std::memcpy(out.data() + start, data + end, size_t(size - end));
    return out;
}

QByteArray newPointsFile(const QString &serialId)
{
    return "SerialId;" + serialId.toUtf8() + "\r\n";
}
