// SPDX-License-Identifier: MIT
#include "xlsxbook.h"

#include "apperror.h"
#include "bytesink.h"
#include "numbertext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";

// Cell formats are addressed by position in cellXfs: 0 plain, 1 the bold header, 2 to 8 the style
// digits from xlsxTypeInfo. Ids 164 to 167 are the custom formats declared in numFmts, while 1, 14
// and 21 are built-in formats. Reordering an xf changes every cell that names its index.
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

// Index 1 in cellXfs, the xf with the bold font.
constexpr char kHeaderStyle = '1';

inline bool isSpaceAt(QStringView text, qsizetype i)
{
    return QChar::isSpace(text.at(i).unicode());
}

bool needsPreserve(QStringView text)
{
    // Leading or trailing whitespace needs xml:space="preserve", else XML readers may drop it.
    return !text.isEmpty() && (isSpaceAt(text, 0) || isSpaceAt(text, text.size() - 1));
}

// Copies a string literal without its terminating NUL; no bound is checked, so the caller must
// already have reserved the room.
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

// Adapts an in-memory row list to XlsxRows; it holds a reference, so the list must outlive it.
class ListRows : public XlsxRows
{
public:
    explicit ListRows(const QList<CellRow> &rows) : m_rows(rows) {}
    qint64 count() const override { return m_rows.size(); }
    const CellRow &row(qint64 index) override { return m_rows[qsizetype(index)]; }

private:
    const QList<CellRow> &m_rows;
};

// One worksheet: rows [first, first + count) of the source, below the header.
struct SheetWriter
{
    ZipWriter &zip;
    ByteSink &out;
    const QList<XlsxColumn> &header;
    XlsxRows &rows;
    qint64 first;
    qint64 count;

    // Per column: letters, and the last text written with its escaped bytes,
    // so that a text shared by many cells is escaped once. Holding the text
    // keeps its storage from being reused for another one.
    struct Column
    {
        QByteArray letters;
        XlsxColumnType type;
        XlsxTypeInfo info;
        QString lastText;
        QByteArray lastEscaped;
        bool lastPreserve = false;
    };
    QList<Column> columns;
    // Decimal text of the current row number, shared by every cell of that row; 24 characters hold
    // any qint64.
    char rowDigits[24];
    qsizetype rowDigitCount = 0;

    void write();
    void writeHead(const QByteArray &range);
    void writeCell(Column &column, const CellValue &value);
    void numberCell(const Column &column, double number);
    void textCell(Column &column, const QString &text, char style);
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
    for (const XlsxColumn &c : header)
        columns.append(Column{xlsxColumnLetters(int(columns.size())), c.type, xlsxTypeInfo(c.type), {}, {}, false});
    // With no columns this still gives "A", so the range stays well formed; 3 columns and 100 data
    // rows give "A1:C101".
    const QByteArray last = xlsxColumnLetters(int(std::max<qsizetype>(0, columns.size() - 1)));
    const QByteArray range = "A1:" + last + QByteArray::number(count + 1);
    writeHead(range);

    out.append("<sheetData><row r=\"1\">");
    // The header is row 1; data rows start at 2.
    rowDigits[0] = '1';
    rowDigitCount = 1;
    for (qsizetype i = 0; i < columns.size(); ++i)
        textCell(columns[i], header[i].header, kHeaderStyle);
    out.append("</row>");
    // The header's texts must not be taken for the data's.
    for (Column &c : columns)
        c.lastText = QString();

    for (qint64 j = 0; j < count; ++j) {
        // Data row j of this worksheet is row j + 2 whatever `first` is, since each continuation
        // worksheet starts again below its own header.
        rowDigitCount = std::to_chars(rowDigits, rowDigits + sizeof rowDigits, j + 2).ptr - rowDigits;
        // 32 bytes cover "<row r=\"" (8), up to 20 digits and "\">" (2).
        char *p = out.room(32);
        p = put(p, "<row r=\"");
        std::memcpy(p, rowDigits, size_t(rowDigitCount));
        p = put(p + rowDigitCount, "\">");
        out.commit(p);
        // Rows are read in order, from first to first + count - 1.
        const CellRow &row = rows.row(first + j);
        // Values beyond the columns are dropped; a short row leaves its last cells empty.
        const qsizetype n = std::min(row.size(), columns.size());
        for (qsizetype i = 0; i < n; ++i)
            writeCell(columns[i], row[i]);
        out.append("</row>");
        // Runs after each finished row, so the zip writer is consulted while the sheet is still
        // being written, not only at endEntry.
        zip.compressIfFull();
    }
    out.append("</sheetData>");
    // The autofilter covers the same range as the dimension and as the hidden _FilterDatabase name
    // written by writeWorkbookParts.
    if (!columns.isEmpty()) {
        out.append("<autoFilter ref=\"");
        out.append(range.toStdString());
        out.append("\"/>");
    }
    out.append("</worksheet>");
}

void SheetWriter::writeHead(const QByteArray &range)
{
    out.append(kDeclaration);
    out.append("<worksheet xmlns=\"");
    out.append(kMainNs);
    out.append("\" xmlns:r=\"");
    out.append(kRelNs);
    out.append("\"><dimension ref=\"");
    out.append(range.toStdString());
    // The pane freezes row 1 so the header stays visible while scrolling; the worksheet schema
    // fixes the order of its elements, so sheetViews and sheetFormatPr precede cols and sheetData.
    out.append("\"/><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
               "activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"A2\" "
               "sqref=\"A2\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>");
    // Without columns no cols element is written at all.
    if (columns.isEmpty())
        return;
    out.append("<cols>");
    // Each column gets its own col element, with min equal to max, and its width from
    // xlsxColumnWidth.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        out.append("<col min=\"");
        out.appendUInt(quint64(i + 1));
        out.append("\" max=\"");
        out.appendUInt(quint64(i + 1));
        out.append("\" width=\"");
        out.appendNumber(xlsxColumnWidth(header[i]));
        out.append("\" customWidth=\"1\"/>");
    }
    out.append("</cols>");
}

void SheetWriter::writeCell(Column &column, const CellValue &value)
{
    switch (value.kind()) {
    // No c element is written, so the cell stays empty.
    case CellValue::Kind::Absent:
        return;
    case CellValue::Kind::Number: {
        const double number = value.number();
        // Numbers in non-numeric columns, and NaN or infinities in any column, go out as their
        // text in an inline string.
        if (column.info.numeric && std::isfinite(number)) {
            numberCell(column, number);
        } else {
            char text[kNumberTextMax];
            plainTextCell(column, std::string_view(text, size_t(writeNumberText(text, number) - text)));
        }
        return;
    }
    case CellValue::Kind::Text: {
        const QString &text = value.text();
        // Empty texts, like absent values, leave no cell.
        if (text.isEmpty())
            return;
        std::optional<double> serial;
        if (column.type == XlsxColumnType::Date)
            serial = xlsxDateSerial(text);
        else if (column.type == XlsxColumnType::Time)
            serial = xlsxTimeSerial(text);
        // A Date or Time text that parses becomes a styled serial number; any other text, or one
        // that fails to parse, stays text.
        if (serial)
            numberCell(column, *serial);
        else
            textCell(column, text, '0');
        return;
    }
    case CellValue::Kind::DateTime: {
        // Only a DateTime column turns a valid date-time into a serial; elsewhere, or when
        // invalid, its text form is written.
        if (column.type == XlsxColumnType::DateTime) {
            if (const auto serial = xlsxDateTimeSerial(value.dateTime())) {
                numberCell(column, *serial);
                return;
            }
        }
        const QString text = value.toText();
        if (!text.isEmpty())
            textCell(column, text, '0');
        return;
    }
    }
}

void SheetWriter::numberCell(const Column &column, double number)
{
    // 64 bytes cover the markup, column letters and row digits; kNumberTextMax covers the number
    // itself.
    char *p = cellStart(out.room(64 + kNumberTextMax), column);
    p = put(p, "\" s=\"");
    *p++ = column.info.style;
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

void SheetWriter::textCell(Column &column, const QString &text, char style)
{
    // A repeat is recognised by shared storage, not by content: equal texts in separate storage
    // are escaped twice, which only costs time.
    const bool repeated = text.constData() == column.lastText.constData() && text.size() == column.lastText.size();
    // The escaped size plus 96 bytes for the markup, letters, digits and the optional style
    // attribute.
    const qsizetype bound = 96 + (repeated ? column.lastEscaped.size() : ByteSink::escapedBound(text));
    char *p = cellStart(out.room(bound), column);
    p = put(p, "\" t=\"inlineStr\"");
    // Style 0 is the default xf, so it needs no s attribute.
    if (style != '0') {
        p = put(p, " s=\"");
        *p++ = style;
        *p++ = '"';
    }
    const bool preserve = repeated ? column.lastPreserve : needsPreserve(text);
    p = preserve ? put(p, "><is><t xml:space=\"preserve\">") : put(p, "><is><t>");
    if (repeated) {
        p = put(p, column.lastEscaped);
    } else {
        char *start = p;
        // Escaped straight into the sink, then copied into lastEscaped for the next repeat in this
        // column.
        p = ByteSink::writeEscaped(p, text);
        column.lastText = text;
        column.lastEscaped.resize(p - start);
        std::memcpy(column.lastEscaped.data(), start, size_t(p - start));
        column.lastPreserve = preserve;
    }
    out.commit(put(p, "</t></is></c>"));
}

std::string sheetNumber(qsizetype i)
{
    // Worksheet file names, sheet ids and relationship ids are all 1-based.
    return std::to_string(i + 1);
}

} // namespace

XlsxBook::XlsxBook(qint64 maxRows, ZipOutput output)
    : m_zip(std::move(output))
    , m_maxRows(std::max<qint64>(2, maxRows))
{
    // The package parts are the archive's first entries, before any sheet.
    writePackageParts();
}

void XlsxBook::addSheet(const QString &name, const QList<XlsxColumn> &columns, XlsxRows &rows)
{
    const qint64 total = rows.count();
    // One row of each worksheet is the header: with m_maxRows 3 and 5 data rows, counts go 2, 2, 1
    // over three worksheets named "Data", "Data (2)" and "Data (3)".
    const qint64 perSheet = m_maxRows - 1;
    const int lastColumn = int(std::max<qsizetype>(0, columns.size() - 1));
    qint64 first = 0;
    // A do-while, so a sheet with no rows still gives one worksheet holding only its header.
    do {
        const qint64 count = std::min(perSheet, total - first);
        m_written.append(Written{xlsxSheetName(name, m_taken), lastColumn, count});
        // m_written already holds this sheet, so its size is the sheet's 1-based number, matching
        // sheetNumber in writeWorkbookParts.
        m_zip.beginEntry(QStringLiteral("xl/worksheets/sheet%1.xml").arg(m_written.size()));
        // The trailing members start empty: the per-column list, rowDigits and rowDigitCount.
        SheetWriter{m_zip, m_zip.sink(), columns, rows, first, count, {}, {}, 0}.write();
        m_zip.endEntry();
        first += count;
    } while (first < total);
}

void XlsxBook::addSheet(const XlsxSheet &sheet)
{
    ListRows rows(sheet.rows);
    addSheet(sheet.name, sheet.columns, rows);
}

QByteArray XlsxBook::finish()
{
    // The package parts and any sheets are already in the archive when this throws; the book is
    // not finished.
    if (m_written.isEmpty())
        throw AppError(QStringLiteral("xlsx: no sheets"));
    // Written last, because only now is every worksheet's name and size known.
    writeWorkbookParts();
    return m_zip.finish();
}

// Written first, so that the archive is known as a workbook by its first entry:
// every .xml part without an override is a worksheet, which leaves the content
// types independent of the sheets still to come.
void XlsxBook::writePackageParts()
{
    ByteSink &out = m_zip.sink();
    m_zip.beginEntry(QStringLiteral("[Content_Types].xml"));
    out.append(kDeclaration);
    out.append("<Types xmlns=\"");
    out.append(kContentTypesNs);
    // Only workbook.xml and styles.xml need overrides; every worksheet falls under the xml
    // default.
    out.append("\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
               "<Override PartName=\"/xl/workbook.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
               "<Override PartName=\"/xl/styles.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
               "</Types>");
    m_zip.endEntry();

    m_zip.beginEntry(QStringLiteral("_rels/.rels"));
    out.append(kDeclaration);
    out.append("<Relationships xmlns=\"");
    out.append(kPackageRelNs);
    // The root relationship points the package at the workbook part.
    out.append("\"><Relationship Id=\"rId1\" Type=\"");
    out.append(kRelNs);
    out.append("/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    m_zip.endEntry();
}

// The parts that list the sheets, after them.
void XlsxBook::writeWorkbookParts()
{
    ZipWriter &zip = m_zip;
    ByteSink &out = zip.sink();
    const qsizetype sheets = m_written.size();

    zip.beginEntry(QStringLiteral("xl/workbook.xml"));
    out.append(kDeclaration);
    out.append("<workbook xmlns=\"");
    out.append(kMainNs);
    out.append("\" xmlns:r=\"");
    out.append(kRelNs);
    out.append("\"><bookViews><workbookView/></bookViews><sheets>");
    // sheetId and r:id both use i + 1, matching the rIdN Ids and sheetN.xml names written below.
    for (qsizetype i = 0; i < sheets; ++i) {
        out.append("<sheet name=\"");
        out.appendEscaped(m_written[i].name);
        out.append("\" sheetId=\"");
        out.append(sheetNumber(i));
        out.append("\" r:id=\"rId");
        out.append(sheetNumber(i));
        out.append("\"/>");
    }
    out.append("</sheets><definedNames>");
    for (qsizetype i = 0; i < sheets; ++i) {
        const Written &s = m_written[i];
        QString name = s.name;
        // The sheet name is quoted with inner apostrophes doubled: a sheet "It's" with 3 columns
        // and 100 data rows gives 'It''s'!$A$1:$C$101.
        const QString ref = u'\'' + name.replace(u'\'', QStringLiteral("''")) + QStringLiteral("'!$A$1:$")
                            + QString::fromLatin1(xlsxColumnLetters(s.lastColumn)) + u'$' + QString::number(s.rows + 1);
        // localSheetId counts from 0, unlike sheetId.
        out.append("<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"");
        out.appendUInt(quint64(i));
        out.append("\" hidden=\"1\">");
        out.appendEscaped(ref);
        out.append("</definedName>");
    }
    out.append("</definedNames></workbook>");
    zip.endEntry();

    zip.beginEntry(QStringLiteral("xl/_rels/workbook.xml.rels"));
    out.append(kDeclaration);
    out.append("<Relationships xmlns=\"");
    out.append(kPackageRelNs);
    out.append("\">");
    for (qsizetype i = 0; i < sheets; ++i) {
        out.append("<Relationship Id=\"rId");
        out.append(sheetNumber(i));
        out.append("\" Type=\"");
        out.append(kRelNs);
        out.append("/worksheet\" Target=\"worksheets/sheet");
        out.append(sheetNumber(i));
        out.append(".xml\"/>");
    }
    // Styles take the Id after the last sheet, rId N + 1, so it never clashes with a worksheet's.
    out.append("<Relationship Id=\"rId");
    out.append(sheetNumber(sheets));
    out.append("\" Type=\"");
    out.append(kRelNs);
    out.append("/styles\" Target=\"styles.xml\"/></Relationships>");
    zip.endEntry();

    zip.beginEntry(QStringLiteral("xl/styles.xml"));
    out.append(kDeclaration);
    // The same fixed style sheet for every book; the style digits written into cells index its
    // cellXfs.
    out.append(kStyles);
    zip.endEntry();
}
