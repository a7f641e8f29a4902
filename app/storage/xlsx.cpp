#include "xlsx.h"

#include "apperror.h"
#include "bytesink.h"
#include "numbertext.h"
#include "zipstored.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";

constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
    "<numFmts count=\"4\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/><numFmt numFmtId=\"165\" formatCode=\"0.00\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"0.000\"/><numFmt numFmtId=\"167\" formatCode=\"yyyy\\-mm\\-dd hh:mm:ss.000\"/></numFmts>\n"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>\n"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>\n"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>\n"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>\n"
    "<cellXfs count=\"9\">\n"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>\n"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>\n"
    "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>\n"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>\n"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>\n"
    "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>\n"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>\n"
    "<xf numFmtId=\"21\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>\n"
    "<xf numFmtId=\"167\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>\n"
    "</cellXfs>\n"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>\n"
    "</styleSheet>";

constexpr char kHeaderStyle = '1';

struct TypeInfo
{
    char style;          // cell style index, one digit
    double defaultWidth;
};

TypeInfo typeInfo(XlsxColumnType type)
{
    switch (type) {
    case XlsxColumnType::Text: return {'0', 12};
    case XlsxColumnType::Int: return {'2', 8};
    case XlsxColumnType::Num1: return {'3', 10};
    case XlsxColumnType::Num2: return {'4', 10};
    case XlsxColumnType::Num3: return {'5', 10};
    case XlsxColumnType::Date: return {'6', 11};
    case XlsxColumnType::Time: return {'7', 10};
    case XlsxColumnType::DateTime: return {'8', 24};
    }
    return {'0', 12};
}

bool isNumeric(XlsxColumnType type)
{
    return type == XlsxColumnType::Int || type == XlsxColumnType::Num1 || type == XlsxColumnType::Num2
           || type == XlsxColumnType::Num3;
}

// Days from 0000-03-01-based civil calendar (proleptic Gregorian) to 1970-01-01.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

const qint64 kSerialEpoch = daysFromCivil(1899, 12, 30);

inline int digit(char16_t c)
{
    return (c >= u'0' && c <= u'9') ? c - u'0' : -1;
}

// Reads `count` decimal digits at `s`, or -1.
int digits(const char16_t *s, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const int d = digit(s[i]);
        if (d < 0)
            return -1;
        v = v * 10 + d;
    }
    return v;
}

inline bool isSpaceAt(QStringView text, qsizetype i)
{
    return QChar::isSpace(text.at(i).unicode());
}

bool needsPreserve(QStringView text)
{
    return !text.isEmpty() && (isSpaceAt(text, 0) || isSpaceAt(text, text.size() - 1));
}

template<std::size_t N>
char *put(char *p, const char (&literal)[N])
{
    std::memcpy(p, literal, N - 1);
    return p + N - 1;
}

char *put(char *p, const QByteArray &bytes)
{
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
    return p + bytes.size();
}

QString cutName(const QString &name, qsizetype length)
{
    if (name.size() <= length)
        return name;
    QString cut = name.left(length);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

struct SheetWriter
{
    ByteSink &out;
    const XlsxSheet &sheet;

    // Per column: letters, and the last text written with its escaped bytes,
    // so that a text shared by many cells is escaped once.
    struct Column
    {
        QByteArray letters;
        XlsxColumnType type;
        char style;
        const void *lastText = nullptr;
        qsizetype lastSize = -1;
        qsizetype lastAt = 0;
        qsizetype lastLength = 0;
        bool lastPreserve = false;
    };
    QList<Column> columns;
    char rowDigits[24];
    qsizetype rowDigitCount = 0;

    void write();
    void writeCell(Column &column, const CellValue &value);
    void numberCell(const Column &column, double number);
    // `lasting`: the text lives as long as the sheet, so later cells may reuse its bytes.
    void textCell(Column &column, const QString &text, char style, bool lasting = true);
    void plainTextCell(const Column &column, std::string_view ascii);
    char *cellStart(char *p, const Column &column)
    {
        p = put(p, "<c r=\"");
        p = put(p, column.letters);
        std::memcpy(p, rowDigits, size_t(rowDigitCount));
        return p + rowDigitCount;
    }
};

void SheetWriter::write()
{
    const qsizetype rowCount = sheet.rows.size();
    for (const XlsxColumn &c : sheet.columns) {
        const TypeInfo info = typeInfo(c.type);
        columns.append(Column{xlsxColumnLetters(int(columns.size())), c.type, info.style});
    }
    const QByteArray last = xlsxColumnLetters(int(std::max<qsizetype>(0, columns.size() - 1)));
    QByteArray range = "A1:" + last + QByteArray::number(rowCount + 1);

    out.append(kDeclaration);
    out.append("<worksheet xmlns=\"");
    out.append(kMainNs);
    out.append("\" xmlns:r=\"");
    out.append(kRelNs);
    out.append("\"><dimension ref=\"");
    out.append(range.toStdString());
    out.append("\"/><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
               "activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A2\" "
               "sqref=\"A2\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>");
    if (!columns.isEmpty()) {
        out.append("<cols>");
        for (qsizetype i = 0; i < columns.size(); ++i) {
            out.append("<col min=\"");
            out.appendUInt(quint64(i + 1));
            out.append("\" max=\"");
            out.appendUInt(quint64(i + 1));
            out.append("\" width=\"");
            out.appendNumber(xlsxColumnWidth(sheet.columns[i]));
            out.append("\" customWidth=\"1\"/>");
        }
        out.append("</cols>");
    }
    out.append("<sheetData><row r=\"1\">");
    rowDigits[0] = '1';
    rowDigitCount = 1;
    for (qsizetype i = 0; i < columns.size(); ++i)
        textCell(columns[i], sheet.columns[i].header, kHeaderStyle);
    out.append("</row>");
    // The header's texts must not be taken for the data's.
    for (Column &c : columns)
        c.lastText = nullptr;

    for (qsizetype j = 0; j < rowCount; ++j) {
        rowDigitCount = std::to_chars(rowDigits, rowDigits + sizeof rowDigits, j + 2).ptr - rowDigits;
        char *p = out.room(32);
        p = put(p, "<row r=\"");
        std::memcpy(p, rowDigits, size_t(rowDigitCount));
        p = put(p + rowDigitCount, "\">");
        out.commit(p);
        const CellRow &row = sheet.rows[j];
        const qsizetype n = std::min(row.size(), columns.size());
        for (qsizetype i = 0; i < n; ++i)
            writeCell(columns[i], row[i]);
        out.append("</row>");
    }
    out.append("</sheetData>");
    if (!columns.isEmpty()) {
        out.append("<autoFilter ref=\"");
        out.append(range.toStdString());
        out.append("\"/>");
    }
    out.append("</worksheet>");
}

void SheetWriter::writeCell(Column &column, const CellValue &value)
{
    switch (value.kind()) {
    case CellValue::Kind::Absent:
        return;
    case CellValue::Kind::Number: {
        const double number = value.number();
        if (isNumeric(column.type) && std::isfinite(number)) {
            numberCell(column, number);
        } else {
            char text[kNumberTextMax];
            plainTextCell(column, std::string_view(text, size_t(writeNumberText(text, number) - text)));
        }
        return;
    }
    case CellValue::Kind::Text: {
        const QString &text = value.text();
        if (text.isEmpty())
            return;
        std::optional<double> serial;
        if (column.type == XlsxColumnType::Date)
            serial = xlsxDateSerial(text);
        else if (column.type == XlsxColumnType::Time)
            serial = xlsxTimeSerial(text);
        if (serial)
            numberCell(column, *serial);
        else
            textCell(column, text, '0');
        return;
    }
    case CellValue::Kind::DateTime: {
        if (column.type == XlsxColumnType::DateTime) {
            if (const auto serial = xlsxDateTimeSerial(value.dateTime())) {
                numberCell(column, *serial);
                return;
            }
        }
        const QString text = value.toText();
        if (!text.isEmpty())
            textCell(column, text, '0', false);
        return;
    }
    }
}

void SheetWriter::numberCell(const Column &column, double number)
{
    char *p = cellStart(out.room(64 + kNumberTextMax), column);
    p = put(p, "\" s=\"");
    *p++ = column.style;
    p = put(p, "\"><v>");
    p = writeNumberText(p, number);
    out.commit(put(p, "</v></c>"));
}

void SheetWriter::plainTextCell(const Column &column, std::string_view ascii)
{
    char *p = cellStart(out.room(qsizetype(64 + ascii.size())), column);
    p = put(p, "\" t=\"inlineStr\"><is><t>");
    std::memcpy(p, ascii.data(), ascii.size());
    out.commit(put(p + ascii.size(), "</t></is></c>"));
}

void SheetWriter::textCell(Column &column, const QString &text, char style, bool lasting)
{
    const bool repeated = static_cast<const void *>(text.constData()) == column.lastText && text.size() == column.lastSize;
    const qsizetype bound = 96 + (repeated ? column.lastLength : ByteSink::escapedBound(text));
    char *p = cellStart(out.room(bound), column);
    p = put(p, "\" t=\"inlineStr\"");
    if (style != '0') {
        p = put(p, " s=\"");
        *p++ = style;
        *p++ = '"';
    }
    const bool preserve = repeated ? column.lastPreserve : needsPreserve(text);
    p = preserve ? put(p, "><is><t xml:space=\"preserve\">") : put(p, "><is><t>");
    if (repeated) {
        std::memcpy(p, out.at(column.lastAt), size_t(column.lastLength));
        p += column.lastLength;
    } else if (!lasting) {
        p = ByteSink::writeEscaped(p, text);
    } else {
        char *start = p;
        p = ByteSink::writeEscaped(p, text);
        column.lastText = text.constData();
        column.lastSize = text.size();
        column.lastAt = start - out.at(0);
        column.lastLength = p - start;
        column.lastPreserve = preserve;
    }
    out.commit(put(p, "</t></is></c>"));
}

qsizetype decimalDigits(quint64 n)
{
    qsizetype d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}

// A close estimate of a worksheet's size, so that the archive is allocated once.
qsizetype estimateSheet(const XlsxSheet &sheet)
{
    const qsizetype nColumns = sheet.columns.size();
    qsizetype total = 1024 + nColumns * 64;
    for (const XlsxColumn &c : sheet.columns)
        total += 48 + ByteSink::escapedLength(c.header);
    const qsizetype rowDigits = decimalDigits(quint64(sheet.rows.size() + 1));
    const qsizetype ref = (nColumns > 26 ? 2 : 1) + rowDigits;
    QList<const void *> lastText(nColumns, nullptr);
    QList<qsizetype> lastLength(nColumns, 0);
    for (const CellRow &row : sheet.rows) {
        total += 17 + 2 * rowDigits;
        const qsizetype n = std::min(row.size(), nColumns);
        for (qsizetype i = 0; i < n; ++i) {
            const CellValue &v = row[i];
            const XlsxColumnType type = sheet.columns[i].type;
            switch (v.kind()) {
            case CellValue::Kind::Absent:
                break;
            case CellValue::Kind::Number: {
                const double x = std::abs(v.number());
                qsizetype len = 18;
                if (x < 1e15 && x == std::floor(x))
                    len = decimalDigits(quint64(x)) + (v.number() < 0);
                total += (isNumeric(type) ? 25 : 42) + ref + len;
                break;
            }
            case CellValue::Kind::Text: {
                const QString &t = v.text();
                if (t.isEmpty())
                    break;
                if (type == XlsxColumnType::Date) {
                    total += 25 + ref + 5;
                } else if (type == XlsxColumnType::Time) {
                    total += 25 + ref + 18;
                } else {
                    if (static_cast<const void *>(t.constData()) != lastText[i]) {
                        lastText[i] = t.constData();
                        lastLength[i] = ByteSink::escapedLength(t);
                    }
                    total += 42 + ref + lastLength[i];
                }
                break;
            }
            case CellValue::Kind::DateTime:
                total += (type == XlsxColumnType::DateTime ? 25 + 18 : 42 + 24) + ref;
                break;
            }
        }
    }
    return total;
}

void appendEscaped(ByteSink &out, const QString &text)
{
    out.appendEscaped(text);
}

} // namespace

QByteArray xlsxColumnLetters(int index)
{
    QByteArray letters;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(char('A' + (n - 1) % 26));
    return letters;
}

QStringList xlsxSheetNames(const QStringList &wished)
{
    constexpr qsizetype kMaxLength = 31;
    QSet<QString> taken;
    QStringList names;
    for (const QString &w : wished) {
        QString name = w;
        for (QChar &c : name) {
            switch (c.unicode()) {
            case u'[': case u']': case u':': case u'*': case u'?': case u'/': case u'\\':
                c = u'_';
            }
        }
        qsizetype from = 0;
        qsizetype to = name.size();
        while (from < to && name.at(from) == u'\'')
            ++from;
        while (to > from && name.at(to - 1) == u'\'')
            --to;
        name = name.mid(from, to - from).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Sheet");
        name = cutName(name, kMaxLength);
        QString unique = name;
        for (int k = 2; taken.contains(unique.toLower()); ++k) {
            const QString suffix = QStringLiteral(" (%1)").arg(k);
            unique = cutName(name, kMaxLength - suffix.size()) + suffix;
        }
        taken.insert(unique.toLower());
        names.append(unique);
    }
    return names;
}

double xlsxColumnWidth(const XlsxColumn &column)
{
    if (column.width)
        return *column.width;
    return std::max(typeInfo(column.type).defaultWidth, std::min(40.0, double(column.header.size() + 2)));
}

std::optional<double> xlsxDateSerial(QStringView text)
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const char16_t *s = text.utf16();
    const int y = digits(s, 4);
    const int m = digits(s + 5, 2);
    const int d = digits(s + 8, 2);
    if (y < 0 || m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    // Days past the month's end count on into the next month.
    return double(daysFromCivil(y, unsigned(m), 1) + (d - 1) - kSerialEpoch);
}

std::optional<double> xlsxTimeSerial(QStringView text)
{
    const qsizetype n = text.size();
    const qsizetype hourDigits = (n == 4 || n == 7) ? 1 : (n == 5 || n == 8) ? 2 : 0;
    if (hourDigits == 0 || text[hourDigits] != u':')
        return std::nullopt;
    const char16_t *s = text.utf16();
    const int h = digits(s, int(hourDigits));
    const int m = digits(s + hourDigits + 1, 2);
    int sec = 0;
    if (n - hourDigits == 6) {
        if (text[hourDigits + 3] != u':')
            return std::nullopt;
        sec = digits(s + hourDigits + 4, 2);
    }
    if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return std::nullopt;
    return (h * 3600 + m * 60 + sec) / 86400.0;
}

std::optional<double> xlsxDateTimeSerial(const QDateTime &dt)
{
    if (!dt.isValid())
        return std::nullopt;
    const QDateTime local = dt.toLocalTime();
    const QDate date = local.date();
    const int msOfDay = local.time().msecsSinceStartOfDay();
    const qint64 days = daysFromCivil(date.year() < 0 ? date.year() + 1 : date.year(), unsigned(date.month()),
                                      unsigned(date.day()))
                        - kSerialEpoch;
    return double(days) + (msOfDay / 1000 + (msOfDay % 1000) / 1000.0) / 86400.0;
}

QByteArray buildXlsx(const QList<XlsxSheet> &sheets)
{
    if (sheets.isEmpty())
        throw AppError(QStringLiteral("xlsx: no sheets"));

    QStringList wished;
    for (const XlsxSheet &s : sheets)
        wished.append(s.name);
    const QStringList names = xlsxSheetNames(wished);

    qsizetype estimate = 8192;
    for (const XlsxSheet &s : sheets)
        estimate += estimateSheet(s) + 512;
    ZipBuilder zip(estimate);
    ByteSink &out = zip.sink();
    const auto k = [](qsizetype i) { return std::to_string(i + 1); };

    zip.beginEntry(QStringLiteral("[Content_Types].xml"));
    out.append(kDeclaration);
    out.append("<Types xmlns=\"");
    out.append(kContentTypesNs);
    out.append("\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/xl/workbook.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
               "<Override PartName=\"/xl/styles.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        out.append("<Override PartName=\"/xl/worksheets/sheet");
        out.append(k(i));
        out.append(".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>");
    }
    out.append("</Types>");
    zip.endEntry();

    zip.beginEntry(QStringLiteral("_rels/.rels"));
    out.append(kDeclaration);
    out.append("<Relationships xmlns=\"");
    out.append(kPackageRelNs);
    out.append("\"><Relationship Id=\"rId1\" Type=\"");
    out.append(kRelNs);
    out.append("/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.endEntry();

    zip.beginEntry(QStringLiteral("xl/workbook.xml"));
    out.append(kDeclaration);
    out.append("<workbook xmlns=\"");
    out.append(kMainNs);
    out.append("\" xmlns:r=\"");
    out.append(kRelNs);
    out.append("\"><bookViews><workbookView/></bookViews><sheets>");
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        out.append("<sheet name=\"");
        appendEscaped(out, names[i]);
        out.append("\" sheetId=\"");
        out.append(k(i));
        out.append("\" r:id=\"rId");
        out.append(k(i));
        out.append("\"/>");
    }
    out.append("</sheets><definedNames>");
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const XlsxSheet &s = sheets[i];
        const int lastColumn = int(std::max<qsizetype>(0, s.columns.size() - 1));
        QString name = names[i];
        const QString ref = u'\'' + name.replace(u'\'', QStringLiteral("''")) + QStringLiteral("'!$A$1:$")
                            + QString::fromLatin1(xlsxColumnLetters(lastColumn)) + u'$'
                            + QString::number(s.rows.size() + 1);
        out.append("<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"");
        out.appendUInt(quint64(i));
        out.append("\" hidden=\"1\">");
        appendEscaped(out, ref);
        out.append("</definedName>");
    }
    out.append("</definedNames></workbook>");
    zip.endEntry();

    zip.beginEntry(QStringLiteral("xl/_rels/workbook.xml.rels"));
    out.append(kDeclaration);
    out.append("<Relationships xmlns=\"");
    out.append(kPackageRelNs);
    out.append("\">");
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        out.append("<Relationship Id=\"rId");
        out.append(k(i));
        out.append("\" Type=\"");
        out.append(kRelNs);
        out.append("/worksheet\" Target=\"worksheets/sheet");
        out.append(k(i));
        out.append(".xml\"/>");
    }
    out.append("<Relationship Id=\"rId");
    out.append(k(sheets.size()));
    out.append("\" Type=\"");
    out.append(kRelNs);
    out.append("/styles\" Target=\"styles.xml\"/></Relationships>");
    zip.endEntry();

    zip.beginEntry(QStringLiteral("xl/styles.xml"));
    out.append(kDeclaration);
    out.append(kStyles);
    zip.endEntry();

    for (qsizetype i = 0; i < sheets.size(); ++i) {
        zip.beginEntry(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1));
        SheetWriter{out, sheets[i], {}, {}, 0}.write();
        zip.endEntry();
    }
    return zip.finish();
}
