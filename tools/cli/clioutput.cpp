#include "clioutput.h"

#include "ascan.h"
#include "bscan.h"
#include "format.h"
#include "localization.h"
#include "pointsfile.h"
#include "settingkeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QScopeGuard>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>
#include <cstdio>
#include <unistd.h>

namespace {

// Text from a file or a gauge shown safely on a terminal: control characters
// (C0, DEL and C1) as \xHH, never raw.
QByteArray visible(QByteArray utf8)
{
    static const char hex[] = "0123456789abcdef";
    const auto isControl = [](uchar c) { return c < 0x20 || c == 0x7f; };
    QByteArray out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8[i]);
        // C1 controls are U+0080..U+009F: C2 80..C2 9F in UTF-8.
        const bool c1 = c == 0xc2 && i + 1 < utf8.size() && uchar(utf8[i + 1]) >= 0x80 && uchar(utf8[i + 1]) <= 0x9f;
        if (!isControl(c) && !c1)
            continue;
        const uchar code = c1 ? uchar(utf8[i + 1]) : c;
        out += QByteArrayView(utf8).sliced(copied, i - copied);
        out += "\\x";
        out += hex[code >> 4];
        out += hex[code & 0xf];
        i += c1;
        copied = i + 1;
    }
    if (copied == 0)
        return utf8;
    out += QByteArrayView(utf8).sliced(copied);
    return out;
}

// Standard output is written in blocks; only live output is flushed line by line.
void printLine(const QString &line, std::FILE *stream = stdout)
{
    const QByteArray text = visible(line.toUtf8()) + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
}

void printJson(const QJsonValue &value, std::FILE *stream = stdout)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    printLine(QString::fromUtf8(document.toJson(QJsonDocument::Compact)), stream);
}

// The properties of a record that hold something: absent fields, empty texts and
// unset numbers are left out.
QJsonObject gadgetObject(const QMetaObject &meta, const void *gadget)
{
    QJsonObject object;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QVariant value = property.readOnGadget(gadget);
        if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            continue;
        object.insert(QString::fromLatin1(property.name()), CliOutput::variantJson(value));
    }
    return object;
}

// Whether `version` suits the gauge, as far as the gauge tells its bootloader and board.
FirmwareCompat gaugeCompat(const FirmwareVersion &version, const DeviceIdentity &gauge)
{
    const auto known = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    return checkCompat(version, known(gauge.bootVersion), known(gauge.hwVersion));
}

template<typename Gadget>
QJsonObject gadgetJson(const Gadget &gadget)
{
    return gadgetObject(Gadget::staticMetaObject, &gadget);
}

// Rows of cells in left-aligned columns two spaces apart; the last column is not padded.
void printTable(const QList<QStringList> &rows)
{
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        printLine(line);
    }
}

// The header fields of a parse result: every property but the lists.
QJsonObject headerFields(QJsonObject object)
{
    for (const char *list : {"records", "values", "points", "warnings"})
        object.remove(QLatin1String(list));
    return object;
}

void printWarnings(const QList<ParseWarning> &warnings, std::FILE *stream = stdout)
{
    for (const ParseWarning &warning : warnings)
        printLine(warning.text.isEmpty() ? warning.label() : warning.label() + QStringLiteral("  ") + warning.text, stream);
}

// Hundredths of a millimetre as millimetres with two decimals and the interface's
// decimal sign; answers the end of the text written from `out`, which needs 32 bytes.
char *formatMillimetres(char *out, qint64 hundredths)
{
    static const QByteArray sign = QString(Localization::instance().decimalSign()).toUtf8();
    if (hundredths < 0)
        *out++ = '-';
    const qint64 magnitude = std::abs(hundredths);
    out = std::to_chars(out, out + 20, magnitude / 100).ptr;
    out = std::copy(sign.cbegin(), sign.cend(), out);
    *out++ = char('0' + magnitude % 100 / 10);
    *out++ = char('0' + magnitude % 10);
    return out;
}

QString millimetres(qint64 hundredths)
{
    char text[32];
    return QString::fromUtf8(text, formatMillimetres(text, hundredths) - text);
}

// "/" stands for the root, whose files belong to no project.
QString projectName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("/") : name;
}

void printFields(const QJsonObject &object, const QString &indent = QString())
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString value = it->isArray() ? it->toVariant().toStringList().join(QLatin1Char(','))
                                            : it->toVariant().toString();
        printLine(indent + it.key().leftJustified(12) + value);
    }
}

QString paramsText(const LiveParams &params)
{
    return QStringLiteral("v=%1 p=%2 e=%3").arg(params.v).arg(params.p).arg(params.e);
}

// Standard output through one buffer, written in large blocks.
class OutputBuffer
{
public:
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
        room(kNumberRoom);
        m_size = std::to_chars(m_bytes.data() + m_size, m_bytes.data() + m_bytes.size(), value).ptr - m_bytes.data();
    }
    void millimetres(qint64 hundredths)
    {
        room(kNumberRoom);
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
        std::fwrite(m_bytes.data(), 1, size_t(m_size), stdout);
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
        QJsonObject fields{{"recordCount", m_recordCount}};
        if (serialId)
            fields.insert("serialId", *serialId);
        printFields(fields);
        startRow();
        for (const char *heading : {"index", "line", "date", "time", "thickness", "speed", "mode"}) {
            m_out.put(QByteArrayView(heading));
            pad();
        }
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
    bool wantsRecords() const override { return false; }
    void warning(const ParseWarning &warning) override
    {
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
            constexpr qint64 kSample = 987654321012345;
            const QByteArray label = ParseWarning{kSample, code, {}}.label().toUtf8();
            const qsizetype at = label.indexOf(QByteArray::number(kSample));
            parts.emplace(label.left(at), label.mid(at + QByteArray::number(kSample).size()));
        }
        return *parts;
    }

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
        m_out.put(m_first ? "{\"date\":\"" : ",{\"date\":\"");
        m_first = false;
        m_out.ascii(record.date);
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
        m_out.number(record.thickness);
        m_out.put(",\"time\":\"");
        m_out.ascii(record.time);
        m_out.put("\"}");
    }

    void warning(const ParseWarning &warning) override
    {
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

void CliOutput::ports(const QList<DeviceCandidate> &candidates) const
{
    if (m_json) {
        QJsonArray list;
        for (const DeviceCandidate &candidate : candidates) {
            QJsonObject entry{{"id", candidate.id}, {"label", candidate.label}, {"likely", candidate.likely}};
            if (candidate.detail)
                entry.insert("detail", *candidate.detail);
            list.append(entry);
        }
        printJson(list);
        return;
    }
    for (const DeviceCandidate &candidate : candidates) {
        const QString mark = candidate.likely ? QStringLiteral("*") : QStringLiteral(" ");
        const QString detail = candidate.detail ? QStringLiteral("  ") + *candidate.detail : QString();
        printLine(mark + QStringLiteral("  ") + candidate.label + detail);
    }
}

void CliOutput::device(const DeviceIdentity &identity, const std::optional<DeviceInfo> &info) const
{
    QJsonObject object = identityJson(identity);
    if (m_json) {
        if (info)
            object.insert("info", infoJson(*info));
        printJson(object);
        return;
    }
    printFields(object);
    if (info) {
        printLine(translate(QStringLiteral("cli.info")));
        printFields(infoJson(*info), QStringLiteral("  "));
    }
}

void CliOutput::live(const LiveEvent &event) const
{
    // Each reading is shown as it arrives.
    const auto flush = qScopeGuard([] { std::fflush(stdout); });
    if (m_json) {
        printJson(liveJson(event));
        return;
    }
    switch (event.kind) {
    case LiveEvent::Kind::Value:
        printLine(formatFixed(event.raw / 100.0, 2) + QLatin1Char(' ') + translate(QStringLiteral("cli.mm"))
                  + (event.params ? QStringLiteral("  ") + paramsText(*event.params) : QString())
                  + (event.seq ? QStringLiteral("  seq=%1").arg(*event.seq) : QString()));
        break;
    case LiveEvent::Kind::NoContact:
        printLine(translate(QStringLiteral("cli.noContact")));
        break;
    case LiveEvent::Kind::Cfg:
        printLine(translate(QStringLiteral("cli.params")) + QLatin1Char(' ') + (event.params ? paramsText(*event.params) : QString()));
        break;
    }
}

void CliOutput::liveSummary(const std::optional<StatsSnapshot> &stats, const QString &recordFile, qint64 recordSize) const
{
    const StatsSnapshot shown = stats.value_or(StatsSnapshot());
    if (m_json) {
        QJsonObject statsMm{{"n", shown.n}};
        if (stats) {
            for (const auto &[name, raw] : {std::pair{"min", shown.min}, {"max", shown.max}, {"mean", shown.mean}, {"sd", shown.sd}})
                statsMm.insert(QLatin1String(name), raw / 100);
        }
        QJsonObject object{{"stats", statsMm}};
        if (!recordFile.isEmpty()) {
            object.insert("file", recordFile);
            object.insert("size", recordSize);
        }
        printJson(object, stderr);
        return;
    }
    const auto mm = [&stats](double raw, int decimals) { return stats ? formatFixed(raw / 100, decimals) : QStringLiteral("\u2014"); };
    printLine(translate(QStringLiteral("cli.liveStats"), {{QStringLiteral("n"), shown.n},
                                                          {QStringLiteral("min"), mm(shown.min, 2)},
                                                          {QStringLiteral("max"), mm(shown.max, 2)},
                                                          {QStringLiteral("mean"), mm(shown.mean, 2)},
                                                          {QStringLiteral("sd"), mm(shown.sd, 3)}}),
              stderr);
    if (!recordFile.isEmpty())
        printLine(translate(QStringLiteral("cli.saved"), {{QStringLiteral("file"), recordFile}, {QStringLiteral("size"), recordSize}}), stderr);
}

QJsonObject CliOutput::identityJson(const DeviceIdentity &identity)
{
    return gadgetJson(identity);
}

QJsonObject CliOutput::infoJson(const DeviceInfo &info)
{
    return gadgetJson(info);
}

QJsonObject CliOutput::liveJson(const LiveEvent &event)
{
    static const char *const kinds[] = {"value", "noContact", "cfg"};
    QJsonObject object{{"type", QString::fromLatin1(kinds[int(event.kind)])}};
    if (event.kind == LiveEvent::Kind::Value)
        object.insert("raw", event.raw);
    if (event.params)
        object.insert("params", QJsonObject{{"v", event.params->v}, {"p", event.params->p}, {"e", event.params->e}});
    if (event.seq)
        object.insert("seq", *event.seq);
    return object;
}

QJsonValue CliOutput::variantJson(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        QJsonArray list;
        for (const QVariant &item : value.toList())
            list.append(variantJson(item));
        return list;
    }
    const QMetaType type = value.metaType();
    if (type.flags().testFlag(QMetaType::IsGadget) && type.metaObject())
        return gadgetObject(*type.metaObject(), value.constData());
    return QJsonValue::fromVariant(value);
}

void CliOutput::points(QByteArrayView bytes) const
{
    if (m_json) {
        {
            PointsJson records(PointsJson::Part::Records);
            records.output().put("{\"recordCount\":");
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
        PointsTable table(countRecords(bytes));
        readPoints(bytes, table);
    }
    PointsWarnings warnings;
    readPoints(bytes, warnings);
}

void CliOutput::ascan(const AScan &scan) const
{
    if (m_json) {
        printJson(gadgetJson(scan));
        return;
    }
    printFields(headerFields(gadgetJson(scan)));
    QList<QStringList> rows{{"thickness", "level", "marker"}};
    for (const AScanPoint &point : scan.points)
        rows.append({millimetres(point.thickness), QString::number(point.level), QString::number(point.marker)});
    printTable(rows);
    printWarnings(scan.warnings);
}

void CliOutput::bscan(const BScan &scan) const
{
    if (m_json) {
        printJson(gadgetJson(scan));
        return;
    }
    printFields(headerFields(gadgetJson(scan)));
    QList<QStringList> rows{{"#", "thickness"}};
    for (qsizetype i = 0; i < scan.values.size(); ++i)
        rows.append({QString::number(i + 1), millimetres(scan.values[i])});
    printTable(rows);
    printWarnings(scan.warnings);
}

void CliOutput::projects(const QList<ProjectEntry> &projects) const
{
    if (m_json) {
        QJsonArray list;
        for (const ProjectEntry &project : projects) {
            list.append(QJsonObject{{"name", project.name}, {"metr", project.metr}, {"a", project.a},
                                    {"b", project.b}, {"current", project.current}});
        }
        printJson(list);
        return;
    }
    QList<QStringList> rows{{" ", "name", "metr", "a", "b"}};
    for (const ProjectEntry &project : projects) {
        rows.append({project.current ? QStringLiteral("*") : QStringLiteral(" "), projectName(project.name),
                     QString::number(project.metr), QString::number(project.a), QString::number(project.b)});
    }
    printTable(rows);
}

void CliOutput::files(const QList<std::pair<QString, FileEntry>> &files, bool showKind) const
{
    if (m_json) {
        QJsonArray list;
        for (const auto &[kind, file] : files) {
            QJsonObject entry{{"name", file.name}, {"size", file.size}};
            if (showKind)
                entry.insert("kind", kind);
            if (file.mtime)
                entry.insert("mtime", *file.mtime);
            if (file.records)
                entry.insert("records", *file.records);
            if (file.active)
                entry.insert("active", *file.active);
            list.append(entry);
        }
        printJson(list);
        return;
    }
    QList<QStringList> rows{{" ", "kind", "name", "size", "records", "mtime"}};
    for (const auto &[kind, file] : files) {
        rows.append({file.active.value_or(false) ? QStringLiteral("*") : QStringLiteral(" "), kind, file.name,
                     QString::number(file.size), file.records ? QString::number(*file.records) : QString(),
                     file.mtime.value_or(QString())});
    }
    if (!showKind) {
        for (QStringList &row : rows)
            row.removeAt(1);
    }
    printTable(rows);
}

void CliOutput::record(const QJsonObject &object) const
{
    if (m_json)
        printJson(object);
    else
        printFields(object);
}

void CliOutput::speeds(const QVariantList &speeds) const
{
    if (m_json) {
        printJson(QJsonArray::fromVariantList(speeds));
        return;
    }
    QList<QStringList> rows{{" ", "id", "cat", "v", "name"}};
    for (const QVariant &entry : speeds) {
        const QVariantMap row = entry.toMap();
        rows.append({row.value(QStringLiteral("current")).toBool() ? QStringLiteral("*") : QStringLiteral(" "),
                     row.value(QStringLiteral("id")).toString(), row.value(QStringLiteral("cat")).toString(),
                     row.value(QStringLiteral("v")).toString(), row.value(QStringLiteral("name")).toString()});
    }
    printTable(rows);
}

void CliOutput::probes(const QVariantList &probes, const QVariantList &templates) const
{
    if (m_json) {
        printJson(QJsonObject{{"probes", QJsonArray::fromVariantList(probes)}, {"templates", QJsonArray::fromVariantList(templates)}});
        return;
    }
    QList<QStringList> rows{{" ", "idx", "type", "sn", "level", "name"}};
    for (const QVariant &entry : probes) {
        const QVariantMap row = entry.toMap();
        rows.append({row.value(QStringLiteral("current")).toBool() ? QStringLiteral("*") : QStringLiteral(" "),
                     row.value(QStringLiteral("idx")).toString(), row.value(QStringLiteral("type")).toString(),
                     row.value(QStringLiteral("sn")).toString(), row.value(QStringLiteral("level")).toString(),
                     row.value(QStringLiteral("name")).toString()});
    }
    printTable(rows);
    printLine(QString());
    QList<QStringList> kinds{{"type", "ee", "template"}};
    for (const QVariant &entry : templates) {
        const QVariantMap row = entry.toMap();
        kinds.append({row.value(QStringLiteral("type")).toString(), row.value(QStringLiteral("ee")).toBool() ? QStringLiteral("1") : QStringLiteral("0"),
                      row.value(QStringLiteral("name")).toString()});
    }
    printTable(kinds);
}

void CliOutput::settings(const QVariantMap &settings) const
{
    if (m_json) {
        printJson(QJsonObject::fromVariantMap(settings));
        return;
    }
    for (const SettingKey &row : settingKeys()) {
        if (settings.contains(row.key))
            printLine(row.key.leftJustified(12) + settings.value(row.key).toString());
    }
}

void CliOutput::result(const QJsonObject &object, const QString &text) const
{
    if (m_json) {
        printJson(object);
        return;
    }
    for (const QString &line : text.split(QLatin1Char('\n')))
        printLine(line);
}

void CliOutput::firmwareVersions(const FirmwareManifest &manifest, const std::optional<DeviceIdentity> &gauge) const
{
    // Current and newer only against a version the gauge runs.
    const bool running = gauge && !gauge->isBootloader() && !gauge->fwVersion.isEmpty();
    QJsonArray versions;
    QList<QStringList> rows{{"version", "date", "size", " ", "notes"}};
    for (const FirmwareVersion &version : manifest.versions) {
        QJsonObject object = version.toJson();
        QStringList tags;
        if (gauge) {
            const int order = running ? compareVersions(version.version, gauge->fwVersion) : -1;
            const FirmwareCompat compat = gaugeCompat(version, *gauge);
            object.insert("current", running && order == 0);
            object.insert("newer", order > 0);
            object.insert("bootOk", compat.bootOk);
            object.insert("hwOk", compat.hwOk);
            if (running && order == 0)
                tags.append(translate(QStringLiteral("fwsrv.current")));
            if (order > 0)
                tags.append(translate(QStringLiteral("fwsrv.newer")));
        }
        versions.append(object);
        const QString note = notesText(version, getLocale()).value_or(QString());
        rows.append({version.version, version.date.left(10), formatSize(version.size), tags.join(QLatin1Char(',')),
                     QStringList{note, compatWarnings(version, gauge)}.join(QLatin1Char(' ')).trimmed()});
    }
    if (m_json) {
        printJson(QJsonObject{{"device", manifest.device}, {"versions", versions}});
        return;
    }
    printTable(rows);
}

QString CliOutput::compatWarnings(const FirmwareVersion &version, const std::optional<DeviceIdentity> &gauge)
{
    if (!gauge)
        return QString();
    const FirmwareCompat compat = gaugeCompat(version, *gauge);
    QStringList warnings;
    if (!compat.bootOk)
        warnings.append(translate(QStringLiteral("fwsrv.oldBoot"), {{QStringLiteral("min"), version.minBoot}}));
    if (!compat.hwOk)
        warnings.append(translate(QStringLiteral("fwsrv.otherHw"), {{QStringLiteral("hw"), version.hw.join(QStringLiteral(", "))}}));
    return warnings.join(QLatin1Char(' '));
}

void CliOutput::prompt(const QString &text)
{
    std::fputs(qUtf8Printable(text), stderr);
    std::fflush(stderr);
}

void CliOutput::warnings(const QList<ParseWarning> &warnings)
{
    printWarnings(warnings, stderr);
}

void CliOutput::progress(const QString &text, bool last)
{
    if (!::isatty(STDERR_FILENO))
        return;
    std::fputs(qUtf8Printable(QStringLiteral("\r\033[K") + text + (last ? QStringLiteral("\n") : QString())), stderr);
    std::fflush(stderr);
}
