// SPDX-License-Identifier: MIT
#include "pointsprintout.h"

#include "clitext.h"
#include "pointsfile.h"

#include <QJsonObject>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Standard output through one buffer, written in large blocks.
class OutputBuffer
{
public:
    // Flushing on destruction puts each visitor's output on stdout before the next visitor writes
    // anything. printPoints relies on this by ending one visitor's scope before it creates the
    // next.
    ~OutputBuffer() { write(); }

    // Bytes put so far.
    qint64 size() const { return m_written + m_size; }

    void put(char c)
    {
        room(1);
        m_bytes[m_size++] = c;
    }
    void put(QByteArrayView text)
    {
        room(text.size());
        std::memcpy(m_bytes.data() + m_size, text.data(), size_t(text.size()));
        m_size += text.size();
    }
    void spaces(qsizetype n)
    {
        room(n);
        std::memset(m_bytes.data() + m_size, ' ', size_t(n));
        m_size += n;
    }
    void number(qint64 value)
    {
        // kNumberRoom reserves 32 bytes, more than the 20 characters the longest qint64 needs with
        // its sign. to_chars therefore always fits, and the end pointer it returns becomes the new
        // fill level.
        room(kNumberRoom);
        m_size = std::to_chars(m_bytes.data() + m_size, m_bytes.data() + m_bytes.size(), value).ptr - m_bytes.data();
    }
    void millimetres(qint64 hundredths)
    {
        room(kNumberRoom);
        // formatMillimetres writes from the fill point and returns the end of what it wrote; that
        // end becomes the new fill level.
        m_size = formatMillimetres(m_bytes.data() + m_size, hundredths) - m_bytes.data();
    }
    // Text known to be ASCII: dates, times, keys.
    void ascii(const QString &text)
    {
        room(text.size());
        for (const QChar c : text)
            m_bytes[m_size++] = char(c.unicode());
    }
    // A JSON string: quotes, backslashes and control characters escaped.
    void jsonString(QByteArrayView utf8)
    {
        static const char hex[] = "0123456789abcdef";
        put('"');
        for (const char c : utf8) {
            if (c == '"' || c == '\\') {
                put('\\');
                put(c);
            } else if (uchar(c) < 0x20) {
                put("\\u00");
                put(hex[uchar(c) >> 4]);
                put(hex[uchar(c) & 0xf]);
            } else {
                put(c);
            }
        }
        put('"');
    }
    void endLine() { put('\n'); }
    void write()
    {
        writeTo(stdout, QByteArrayView(m_bytes.data(), m_size));
        m_written += m_size;
        m_size = 0;
    }

private:
    static constexpr qsizetype kBlock = 1 << 16;
    static constexpr qsizetype kNumberRoom = 32;

    // Makes room for n more bytes, writing the block out when it is full.
    void room(qsizetype n)
    {
        if (m_size + n <= qsizetype(m_bytes.size()))
            return;
        write();
        // A request bigger than the block, such as a long text, grows the vector to exactly n
        // after the flush so the text goes in as one piece. The vector never shrinks back.
        if (n > qsizetype(m_bytes.size()))
            m_bytes.resize(size_t(n));
    }

    std::vector<char> m_bytes = std::vector<char>(kBlock);
    qsizetype m_size = 0;
    qint64 m_written = 0;
};

// The text form of a points file: header fields, then the records in aligned columns.
// The widths are the headings', wider only for numbers that need it, so that
// nothing has to be held to measure them.
class PointsTable : public PointsVisitor
{
public:
    explicit PointsTable(qint64 recordCount)
        : m_recordCount(recordCount)
        , m_widths{std::max<qsizetype>(5, digitCount(recordCount)), std::max<qsizetype>(4, digitCount(recordCount + 1)), 10, 8, 9, 5, 7}
    {
    }

    void header(const std::optional<QString> &serialId) override
    {
        // The record count comes from the counting pass in printPoints, so it is known before any
        // record is read.
        QJsonObject fields{{"recordCount", m_recordCount}};
        if (serialId)
            fields.insert("serialId", *serialId);
        printFields(fields);
        // The row starts after printFields, so the first heading's cell is measured from the
        // buffer's size at that point.
        startRow();
        for (const char *heading : {"index", "line", "date", "time", "thickness", "speed", "mode"}) {
            m_out.put(QByteArrayView(heading));
            pad();
        }
        // Probe is the last column and gets no padding, so no line ends in spaces.
        m_out.put("probe");
        m_out.endLine();
    }

    void record(const PointsRecord &record) override
    {
        startRow();
        m_out.number(record.index);
        pad();
        m_out.number(record.line);
        pad();
        m_out.ascii(record.date);
        pad();
        m_out.ascii(record.time);
        pad();
        m_out.millimetres(record.thickness);
        pad();
        m_out.number(record.speed);
        pad();
        m_out.ascii(record.modeKey());
        pad();
        m_out.number(record.probe);
        m_out.endLine();
    }

    void warning(const ParseWarning &) override {}

private:
    static qsizetype digitCount(qint64 value) { return qsizetype(QByteArray::number(value).size()); }

    void startRow()
    {
        m_column = 0;
        m_cellStart = m_out.size();
    }

    // Pads the cell just written to its column's width and two spaces.
    void pad()
    {
        // Thickness has width 9, so "12.34" (5 bytes) gets 9-5+2=6 spaces. A cell already wider
        // than its column gets only the two spaces, and the rest of that row shifts right.
        m_out.spaces(std::max<qint64>(m_widths[m_column] - (m_out.size() - m_cellStart), 0) + 2);
        ++m_column;
        m_cellStart = m_out.size();
    }

    qint64 m_recordCount;
    std::array<qsizetype, 7> m_widths;
    std::size_t m_column = 0;
    qint64 m_cellStart = 0;
    OutputBuffer m_out;
};

// The warnings of a points file, a line each, after its table.
class PointsWarnings : public PointsVisitor
{
public:
    void header(const std::optional<QString> &) override {}
    void record(const PointsRecord &) override {}
    // Returning false means this reading takes only the header and the warnings, which go after
    // the table printed by the first reading.
    bool wantsRecords() const override { return false; }
    void warning(const ParseWarning &warning) override
    {
        // The label text for each code is built once; after that, each warning only adds its own
        // line number between the two stored parts.
        const auto &[before, after] = labelParts(warning.code);
        m_out.put(before);
        m_out.number(warning.line);
        m_out.put(after);
        if (!warning.text.isEmpty()) {
            m_out.put("  ");
            m_out.put(visible(warning.text.toUtf8()));
        }
        m_out.endLine();
    }

private:
    // ParseWarning::label() of a warning with that code, translated once: the texts
    // before and after the line number (points files only warn from line 1 on).
    const std::pair<QByteArray, QByteArray> &labelParts(ParseCode code)
    {
        std::optional<std::pair<QByteArray, QByteArray>> &parts = m_labels[std::size_t(code)];
        if (!parts) {
            // The sample number is unlikely to appear anywhere else in a label, so its one match
            // marks where the line number belongs.
            constexpr qint64 kSample = 987654321012345;
            const QByteArray label = ParseWarning{kSample, code, {}}.label().toUtf8();
            const qsizetype at = label.indexOf(QByteArray::number(kSample));
            // The bytes before the sample and the bytes after it are kept, so the sample's digits
            // themselves are dropped.
            parts.emplace(label.left(at), label.mid(at + QByteArray::number(kSample).size()));
        }
        return *parts;
    }

    // There is one slot per code, indexed by the code's integer value and filled the first time
    // that code is seen.
    std::array<std::optional<std::pair<QByteArray, QByteArray>>, 8> m_labels;
    OutputBuffer m_out;
};

// The JSON form of a points file, the keys in the order QJsonDocument gives them:
// {"recordCount":…,"records":[…],"serialId":…,"warnings":[…]}. The records come
// from one reading of the file and the warnings from another.
class PointsJson : public PointsVisitor
{
public:
    enum class Part { Records, Warnings };

    PointsJson(Part part)
        : m_part(part)
    {
    }

    void header(const std::optional<QString> &serialId) override
    {
        // In the second reading, the header closes the records array written by the first reading
        // and opens the warnings array. The serialId goes between them, as the alphabetical key
        // order requires. In the first reading the header writes nothing, because printPoints
        // already wrote the opening.
        if (m_part == Part::Warnings && serialId) {
            m_out.put("],\"serialId\":");
            m_out.jsonString(serialId->toUtf8());
            m_out.put(",\"warnings\":[");
        } else if (m_part == Part::Warnings) {
            m_out.put("],\"warnings\":[");
        }
    }

    bool wantsRecords() const override { return m_part == Part::Records; }

    void record(const PointsRecord &record) override
    {
        // m_first leaves out the leading comma on the first element only.
        m_out.put(m_first ? "{\"date\":\"" : ",{\"date\":\"");
        m_first = false;
        m_out.ascii(record.date);
        // Record keys are also written in alphabetical order, matching the order QJsonDocument
        // would give.
        m_out.put("\",\"index\":");
        m_out.number(record.index);
        m_out.put(",\"line\":");
        m_out.number(record.line);
        m_out.put(",\"mode\":\"");
        m_out.ascii(record.modeKey());
        m_out.put("\",\"modeRaw\":");
        m_out.number(record.modeRaw);
        m_out.put(",\"probe\":");
        m_out.number(record.probe);
        m_out.put(",\"speed\":");
        m_out.number(record.speed);
        m_out.put(",\"thickness\":");
        // JSON carries the thickness integer as it is, while the table formats it as millimetres
        // through formatMillimetres.
        m_out.number(record.thickness);
        m_out.put(",\"time\":\"");
        m_out.ascii(record.time);
        m_out.put("\"}");
    }

    void warning(const ParseWarning &warning) override
    {
        // In the records reading, warnings are dropped, so each warning appears only once, in the
        // second reading.
        if (m_part != Part::Warnings)
            return;
        m_out.put(m_first ? "{\"code\":" : ",{\"code\":");
        m_first = false;
        m_out.jsonString(warning.codeKey().toUtf8());
        m_out.put(",\"line\":");
        m_out.number(warning.line);
        if (!warning.text.isEmpty()) {
            m_out.put(",\"text\":");
            m_out.jsonString(warning.text.toUtf8());
        }
        m_out.put('}');
    }

    OutputBuffer &output() { return m_out; }

private:
    Part m_part;
    bool m_first = true;
    OutputBuffer m_out;
};

} // namespace

void printPoints(QByteArrayView bytes, bool json)
{
    if (json) {
        {
            PointsJson records(PointsJson::Part::Records);
            records.output().put("{\"recordCount\":");
            // countRecords is a separate pass, so recordCount, the first key, can be written
            // before any record.
            records.output().number(countRecords(bytes));
            records.output().put(",\"records\":[");
            readPoints(bytes, records);
        }
        PointsJson warnings(PointsJson::Part::Warnings);
        readPoints(bytes, warnings);
        warnings.output().put("]}");
        warnings.output().endLine();
        return;
    }
    {
        // The count is needed before the first row, because it sets the index and line widths.
        PointsTable table(countRecords(bytes));
        readPoints(bytes, table);
    }
    PointsWarnings warnings;
    // This reading starts only after the table's buffer was flushed at the end of the block above,
    // so the warnings follow the table.
    readPoints(bytes, warnings);
}
