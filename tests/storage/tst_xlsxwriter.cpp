// SPDX-License-Identifier: MIT
// The workbook writer's layout, byte for byte where it is fixed: parts and their
// order, workbook, relationships, worksheet, cells, names, letters and serials;
// books written sheet by sheet, and sheets longer than a worksheet holds.
#include "apperror.h"
#include "readzip.h"
#include "xlsxbook.h"

#include <QTest>
#include <cstdlib>
#include <ctime>

// Declaring these types lets QTest::addColumn and QFETCH carry them through the data-driven tests.
Q_DECLARE_METATYPE(XlsxColumnType)
Q_DECLARE_METATYPE(CellValue)
Q_DECLARE_METATYPE(XlsxColumn)

namespace {

// Every part of the package must begin with exactly this declaration; partsInOrderWithFixedContent
// checks each one.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The namespace pair written on both the workbook and the worksheet root elements.
const QByteArray kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Unzips the book, optionally keeping only the named parts. A fault is printed as a warning so
// that a later failed comparison shows its cause, but the result is still returned so tests can
// compare the fault themselves.
ZipRead readBook(const QByteArray &book, const QStringList &only = {})
{
    const ZipRead zip = readZip(book, only);
    if (!zip.fault.isEmpty())
        qWarning("archive fault: %s", qPrintable(zip.fault));
    return zip;
}

// Builds the whole book from the sheets in one call, then unzips it.
ZipRead readBook(const QList<XlsxSheet> &sheets)
{
    return readBook(buildXlsx(sheets));
}

// The cells of data row 1 of a one-column sheet holding `value`.
QByteArray cellXml(XlsxColumnType type, const CellValue &value)
{
    // Writes a one-sheet book whose single column "H" has the given type and whose only data row
    // holds the value.
    const QByteArray sheet = readBook({{QStringLiteral("S"), {{QStringLiteral("H"), type, {}}}, {{value}}}})
                                 .part(QStringLiteral("xl/worksheets/sheet1.xml"));
    // 11 is the length of the opening `<row r="2">` tag, so the slice runs from the first cell to
    // just before the closing row tag. A row with no cells gives empty bytes, which is what the
    // absent and empty cases expect.
    const qsizetype from = sheet.indexOf("<row r=\"2\">") + 11;
    return sheet.mid(from, sheet.indexOf("</row>", from) - from);
}

} // namespace

// Checks the writer's output against exact bytes, so any change to markup or attribute order shows
// up here.
class TestXlsxBook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Local time is part of the date-time cells; pin it.
        qputenv("TZ", "Europe/Kyiv");
        // tzset makes the C library read the new TZ before any date-time is converted.
        tzset();
    }

    void partsInOrderWithFixedContent()
    {
        // The first sheet has a given width, a date column and a text column; its second row has
        // an absent date and an empty note. The second sheet has no columns and a name that needs
        // XML escaping.
        const QList<XlsxSheet> sheets{
            {QStringLiteral("Data"),
             {{QStringLiteral("#"), XlsxColumnType::Int, 7}, {QStringLiteral("Date"), XlsxColumnType::Date, {}},
              {QStringLiteral("Note"), XlsxColumnType::Text, {}}},
             {{1, "2024-01-05", " hi"}, {2, {}, ""}}},
            {QStringLiteral("It's <1>"), {}, {}},
        };
        const ZipRead zip = readBook(sheets);
        QCOMPARE(zip.fault, QString());
        QStringList names;
        for (const ZipPart &e : zip.entries) {
            names.append(e.name);
            QVERIFY2(e.data.startsWith(kDecl), qPrintable(e.name));
        }
        // The package's parts first, then the sheets as they come, then the parts that list them.
        QCOMPARE(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/worksheets/sheet1.xml",
                                     "xl/worksheets/sheet2.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                     "xl/styles.xml"}));

        const QByteArray ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
        // Because the default content type for xml is worksheet, only the workbook and styles
        // parts need overrides, however many sheets there are.
        QCOMPARE(zip.part("[Content_Types].xml"),
                 kDecl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                         "<Default Extension=\"xml\" ContentType=\"" + ct + "worksheet+xml\"/>"
                         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + ct + "sheet.main+xml\"/>"
                         "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + ct + "styles+xml\"/>"
                         "</Types>");
        const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        const QByteArray relsNs = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        QCOMPARE(zip.part("_rels/.rels"),
                 kDecl + relsNs + "<Relationship Id=\"rId1\" Type=\"" + rel
                     + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
        // Worksheets get rId1 to rIdN in sheet order, and styles takes the next id, here rId3.
        QCOMPARE(zip.part("xl/_rels/workbook.xml.rels"),
                 kDecl + relsNs + "<Relationship Id=\"rId1\" Type=\"" + rel
                     + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel
                     + "worksheet\" Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel
                     + "styles\" Target=\"styles.xml\"/></Relationships>");
        // Sheet names are XML-escaped in attributes. In the defined names, the sheet is quoted
        // with apostrophes and its own apostrophe is doubled. localSheetId counts from 0, and a
        // sheet without columns still gets a filter of $A$1:$A$1.
        QCOMPARE(zip.part("xl/workbook.xml"),
                 kDecl + "<workbook " + kNs + "><bookViews><workbookView/></bookViews><sheets>"
                         "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                         "<sheet name=\"It's &lt;1&gt;\" sheetId=\"2\" r:id=\"rId2\"/></sheets><definedNames>"
                         "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">'Data'!$A$1:$C$3</definedName>"
                         "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"1\" hidden=\"1\">'It''s &lt;1&gt;'!$A$1:$A$1</definedName>"
                         "</definedNames></workbook>");

        // The header and sheet views are shared by both worksheets; the pane freezes row 1, so the
        // view starts at A2.
        const QByteArray head = kDecl + "<worksheet " + kNs + "><dimension ref=\"";
        const QByteArray views = "\"/><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
                                 "activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\" "
                                 "activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
        // Header cells use style 1 (bold). Int uses style 2 and Date uses style 6. 45296 is the
        // number of days from 1899-12-30 to 2024-01-05. " hi" keeps its leading space through
        // xml:space. In row 3, the absent date and the empty note leave only A3. Column C gets the
        // Text default width of 12.
        QCOMPARE(zip.part("xl/worksheets/sheet1.xml"),
                 head + "A1:C3" + views
                     + "<cols><col min=\"1\" max=\"1\" width=\"7\" customWidth=\"1\"/>"
                       "<col min=\"2\" max=\"2\" width=\"11\" customWidth=\"1\"/>"
                       "<col min=\"3\" max=\"3\" width=\"12\" customWidth=\"1\"/></cols><sheetData>"
                       "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t>#</t></is></c>"
                       "<c r=\"B1\" t=\"inlineStr\" s=\"1\"><is><t>Date</t></is></c>"
                       "<c r=\"C1\" t=\"inlineStr\" s=\"1\"><is><t>Note</t></is></c></row>"
                       "<row r=\"2\"><c r=\"A2\" s=\"2\"><v>1</v></c><c r=\"B2\" s=\"6\"><v>45296</v></c>"
                       "<c r=\"C2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> hi</t></is></c></row>"
                       "<row r=\"3\"><c r=\"A3\" s=\"2\"><v>2</v></c></row>"
                       "</sheetData><autoFilter ref=\"A1:C3\"/></worksheet>");
        // No columns: no cols, no autoFilter, an empty header row.
        QCOMPARE(zip.part("xl/worksheets/sheet2.xml"),
                 head + "A1:A1" + views + "<sheetData><row r=\"1\"></row></sheetData></worksheet>");
    }

    void styleSheetLines()
    {
        // The style sheet is written one element group per line, so lines can be checked by
        // position.
        const QList<QByteArray> lines =
            readBook({{QStringLiteral("S"), {}, {}}}).part(QStringLiteral("xl/styles.xml")).split('\n');
        QCOMPARE(lines.size(), 20);
        QCOMPARE(lines[0] + '\n', kDecl);
        QCOMPARE(lines[1], "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
        // There are 4 custom number formats and 2 fonts, the second being the bold font for
        // headers.
        const QList<QByteArray> tops{"<numFmts count=\"4\">", "<fonts count=\"2\">", "<fills count=\"2\">",
                                     "<borders count=\"1\">", "<cellStyleXfs count=\"1\">"};
        for (int i = 0; i < tops.size(); ++i)
            QVERIFY2(lines[2 + i].startsWith(tops[i]), lines[2 + i].constData());
        QVERIFY(lines[2].contains("<numFmt numFmtId=\"167\" formatCode=\"yyyy\\-mm\\-dd hh:mm:ss.000\"/>"));
        QCOMPARE(lines[7], "<cellXfs count=\"9\">");
        // The index in cellXfs is the s value of a cell. 0 is the default and 1 the bold header. 2
        // is Int with built-in format 1. 3 to 5 are Num1, Num2 and Num3 with custom formats 164 to
        // 166. 6 is the built-in date format 14, 7 the built-in time format 21, and 8 the custom
        // date-time format 167.
        const QList<QByteArray> formats{"0", "0", "1", "164", "165", "166", "14", "21", "167"};
        for (int i = 0; i < 9; ++i) {
            const QByteArray &xf = lines[8 + i];
            QVERIFY2(xf.startsWith("<xf numFmtId=\"" + formats[i] + "\" fontId=\"" + (i == 1 ? "1" : "0")
                                   + "\" fillId=\"0\" borderId=\"0\" xfId=\"0\""),
                     xf.constData());
            // Only the entries from index 2 onwards apply a number format, and only entry 1
            // applies a font.
            QCOMPARE(xf.contains("applyNumberFormat=\"1\""), i >= 2);
            QCOMPARE(xf.contains("applyFont=\"1\""), i == 1);
        }
        QCOMPARE(lines[17], "</cellXfs>");
        QVERIFY(lines[18].startsWith("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"));
        QCOMPARE(lines[19], "</styleSheet>");
    }

    // Each row gives a column type, a value and the exact XML expected for cell A2; empty XML
    // means no cell.
    void cells_data()
    {
        QTest::addColumn<XlsxColumnType>("type");
        QTest::addColumn<CellValue>("value");
        QTest::addColumn<QByteArray>("xml");
        using T = XlsxColumnType;
        const QByteArray text = "<c r=\"A2\" t=\"inlineStr\"><is><t>";
        const QByteArray textEnd = "</t></is></c>";
        QTest::newRow("num2 10.05") << T::Num2 << CellValue(10.05) << QByteArray("<c r=\"A2\" s=\"4\"><v>10.05</v></c>");
        // Numbers are written in the shortest form that reads back to the same double, so 0.1 +
        // 0.2 keeps all its digits.
        QTest::newRow("num1 shortest") << T::Num1 << CellValue(0.1 + 0.2) << QByteArray("<c r=\"A2\" s=\"3\"><v>0.30000000000000004</v></c>");
        QTest::newRow("num3 negative") << T::Num3 << CellValue(-0.125) << QByteArray("<c r=\"A2\" s=\"5\"><v>-0.125</v></c>");
        // An Int column keeps a fraction as it is and writes a large value in exponent form;
        // nothing is rounded.
        QTest::newRow("int half") << T::Int << CellValue(45322.5) << QByteArray("<c r=\"A2\" s=\"2\"><v>45322.5</v></c>");
        QTest::newRow("int large") << T::Int << CellValue(1e21) << QByteArray("<c r=\"A2\" s=\"2\"><v>1e+21</v></c>");
        // A value that is not a finite number falls back to inline text in a numeric column, and
        // that includes NaN and infinities.
        QTest::newRow("num2 text") << T::Num2 << CellValue("abc") << text + "abc" + textEnd;
        QTest::newRow("num2 NaN") << T::Num2 << CellValue(std::nan("")) << text + "NaN" + textEnd;
        QTest::newRow("num1 infinity") << T::Num1 << CellValue(-HUGE_VAL) << text + "-Infinity" + textEnd;
        QTest::newRow("text number") << T::Text << CellValue(3.5) << text + "3.5" + textEnd;
        QTest::newRow("date") << T::Date << CellValue("2024-01-05") << QByteArray("<c r=\"A2\" s=\"6\"><v>45296</v></c>");
        // An overflowing day rolls forward: 2024-01-05 is 45296, February 1 is 45296 + 27 = 45323,
        // and 45323 + 29 = 45352 is March 1. A month of 13, a one-digit month or a number in a
        // date column stays text.
        QTest::newRow("date 30 Feb") << T::Date << CellValue("2024-02-30") << QByteArray("<c r=\"A2\" s=\"6\"><v>45352</v></c>");
        QTest::newRow("date month 13") << T::Date << CellValue("2024-13-01") << text + "2024-13-01" + textEnd;
        QTest::newRow("date short") << T::Date << CellValue("2024-1-05") << text + "2024-1-05" + textEnd;
        QTest::newRow("date number") << T::Date << CellValue(45296) << text + "45296" + textEnd;
        // Times become a fraction of a day: 7:05 is 425 minutes, and 425 / 1440 = 0.29513888….
        // Hour 24, minute 60 or a one-digit minute stays text.
        QTest::newRow("time 7:05") << T::Time << CellValue("7:05") << QByteArray("<c r=\"A2\" s=\"7\"><v>0.2951388888888889</v></c>");
        QTest::newRow("time seconds") << T::Time << CellValue("23:59:59") << QByteArray("<c r=\"A2\" s=\"7\"><v>0.999988425925926</v></c>");
        QTest::newRow("time 24:00") << T::Time << CellValue("24:00") << text + "24:00" + textEnd;
        QTest::newRow("time 7:60") << T::Time << CellValue("7:60") << text + "7:60" + textEnd;
        QTest::newRow("time 7:5") << T::Time << CellValue("7:5") << text + "7:5" + textEnd;
        const QDateTime local(QDate(2024, 1, 5), QTime(10, 20, 30, 123), Qt::LocalTime);
        // 10:20:30.123 is 37230.123 s, and 37230.123 / 86400 = 0.43090420… on top of day 45296.
        // The UTC form of the same instant is converted to Kyiv time (UTC+2 in January), so it
        // gives the same serial.
        QTest::newRow("datetime local") << T::DateTime << CellValue(local) << QByteArray("<c r=\"A2\" s=\"8\"><v>45296.43090420139</v></c>");
        QTest::newRow("datetime from utc") << T::DateTime << CellValue(local.toUTC()) << QByteArray("<c r=\"A2\" s=\"8\"><v>45296.43090420139</v></c>");
        // In a text column, a date-time is written as UTC ISO text with milliseconds: 10:20 in
        // Kyiv is 08:20Z.
        QTest::newRow("datetime in text column") << T::Text << CellValue(local) << text + "2024-01-05T08:20:30.123Z" + textEnd;
        QTest::newRow("datetime as text") << T::DateTime << CellValue("2024-01-05 10:20:30") << text + "2024-01-05 10:20:30" + textEnd;
        QTest::newRow("datetime invalid") << T::DateTime << CellValue(QDateTime()) << QByteArray();
        // An absent value and empty text both leave no cell.
        QTest::newRow("absent") << T::Num2 << CellValue() << QByteArray();
        QTest::newRow("empty text") << T::Text << CellValue("") << QByteArray();
        // <, &, " and > are escaped, while apostrophes are left as they are.
        QTest::newRow("specials") << T::Text << CellValue("a<b & \"c\" > 'd'") << text + "a&lt;b &amp; &quot;c&quot; &gt; 'd'" + textEnd;
        // The explicit length 13 keeps the embedded NUL in the string. NUL, vertical tab and 0x1F
        // are dropped, while tab, newline and carriage return are kept.
        QTest::newRow("controls") << T::Text << CellValue(QStringView(u"a\u0000b\u000Bc\u001Fd\te\nf\rg", 13).toString()) << text + "abcd\te\nf\rg" + textEnd;
        QTest::newRow("trailing space") << T::Text << CellValue("x ") << QByteArray("<c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">x </t></is></c>");
        // Text is written as UTF-8, including characters outside the BMP. A lone surrogate becomes
        // the replacement character EF BF BD.
        QTest::newRow("utf-8") << T::Text << CellValue(QString::fromUtf16(u"Товщина \U0001F600")) << text + "Товщина \xF0\x9F\x98\x80" + textEnd;
        QTest::newRow("lone surrogate") << T::Text << CellValue(QString(QChar(0xD800))) << text + "\xEF\xBF\xBD" + textEnd;
    }

    void cells()
    {
        QFETCH(XlsxColumnType, type);
        QFETCH(CellValue, value);
        QFETCH(QByteArray, xml);
        QCOMPARE(cellXml(type, value), xml);
    }

    void headerWithLeadingSpaceAndSharedTexts()
    {
        // Cells sharing one text reuse its escaped bytes; the header must not be taken for them.
        const QString mode = QStringLiteral("A&B");
        // The header differs from the repeated row text only by its leading space, so sharing that
        // text's escaped bytes would lose the space.
        XlsxSheet sheet{QStringLiteral("S"), {{QStringLiteral(" A&B"), XlsxColumnType::Text, {}}}, {}};
        for (int i = 0; i < 3; ++i)
            sheet.rows.append({mode});
        sheet.rows.append({QStringLiteral(" A&B")});
        const QByteArray xml = readBook({sheet}).part(QStringLiteral("xl/worksheets/sheet1.xml"));
        // The header keeps the leading space and xml:space; rows 2 to 4 have neither, and row 5
        // has both again.
        QVERIFY(xml.contains("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\"> A&amp;B</t></is></c></row>"));
        for (int r = 2; r <= 4; ++r)
            QVERIFY(xml.contains("<c r=\"A" + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>A&amp;B</t></is></c>"));
        QVERIFY(xml.contains("<c r=\"A5\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> A&amp;B</t></is></c>"));
    }

    void extraValuesAndShortRows()
    {
        // The first row has one value more than there are columns, and the second row has one
        // fewer.
        const XlsxSheet sheet{QStringLiteral("S"),
                              {{QStringLiteral("a"), XlsxColumnType::Int, {}}, {QStringLiteral("b"), XlsxColumnType::Int, {}}},
                              {{1, 2, 3}, {4}}};
        const QByteArray xml = readBook({sheet}).part(QStringLiteral("xl/worksheets/sheet1.xml"));
        // The extra value is dropped, and the short row writes only its own cell, with no empty
        // cell for B.
        QVERIFY(xml.contains("<row r=\"2\"><c r=\"A2\" s=\"2\"><v>1</v></c><c r=\"B2\" s=\"2\"><v>2</v></c></row>"
                             "<row r=\"3\"><c r=\"A3\" s=\"2\"><v>4</v></c></row>"));
    }

    void manyColumnsLetters()
    {
        // A single empty row, filled below with one value per column.
        XlsxSheet sheet{QStringLiteral("Wide"), {}, {{}}};
        for (int i = 0; i < 53; ++i) {
            sheet.columns.append({QString::number(i), XlsxColumnType::Int, {}});
            sheet.rows[0].append(i);
        }
        const ZipRead zip = readBook({sheet});
        const QByteArray xml = zip.part(QStringLiteral("xl/worksheets/sheet1.xml"));
        // 53 columns make index 52 the last, which is BA.
        QVERIFY(xml.contains("<dimension ref=\"A1:BA2\"/>"));
        QVERIFY(xml.contains("<autoFilter ref=\"A1:BA2\"/>"));
        QVERIFY(xml.contains("<c r=\"AA2\" s=\"2\"><v>26</v></c><c r=\"AB2\""));
        QVERIFY(xml.contains("<c r=\"AZ2\" s=\"2\"><v>51</v></c><c r=\"BA2\" s=\"2\"><v>52</v></c></row>"));
        // Column 53 is an Int with the two-character header "52" and gets width 8.
        QVERIFY(xml.contains("<col min=\"53\" max=\"53\" width=\"8\" customWidth=\"1\"/></cols>"));
        QVERIFY(zip.part(QStringLiteral("xl/workbook.xml")).contains(">'Wide'!$A$1:$BA$2<"));
    }

    void columnLetters_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("letters");
        // The letters are base 26 with no zero digit: 26 is AA, 701 is ZZ, 702 is AAA, and 16383
        // is XFD, the last column of a worksheet.
        const QList<QPair<int, QByteArray>> cases{{0, "A"},   {25, "Z"},   {26, "AA"},  {51, "AZ"},
                                                  {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
        for (const auto &[index, letters] : cases)
            QTest::newRow(letters.constData()) << index << letters;
    }

    void columnLetters()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, letters);
        QCOMPARE(xlsxColumnLetters(index), letters);
    }

    void sheetNames_data()
    {
        QTest::addColumn<QStringList>("wished");
        QTest::addColumn<QStringList>("names");
        const QString forty = QString(40, u'x');
        QTest::newRow("forbidden") << QStringList{"Report: 1/2", "[a]*?\\b"} << QStringList{"Report_ 1_2", "_a____b"};
        // Names compare without regard to case, and each repeat gets " (n)", where n is its count
        // so far.
        QTest::newRow("case duplicates") << QStringList{"Data", "data", "DATA"} << QStringList{"Data", "data (2)", "DATA (3)"};
        // The first name is cut to 31 characters; the duplicate is cut to 27 so that " (2)" fits.
        QTest::newRow("over-long") << QStringList{forty, forty} << QStringList{QString(31, u'x'), QString(27, u'x') + " (2)"};
        // Leading and trailing apostrophes and spaces are trimmed, while an inner apostrophe
        // stays.
        QTest::newRow("apostrophes") << QStringList{"'quoted'", "' x '", "it's"} << QStringList{"quoted", "x", "it's"};
        // A name that trims to nothing becomes "Sheet", and repeats of it are numbered like any
        // other name.
        QTest::newRow("empty") << QStringList{"   ", "", "''"} << QStringList{"Sheet", "Sheet (2)", "Sheet (3)"};
        // The third "a" cannot take "a (2)", which is already used, so it moves on to "a (3)".
        QTest::newRow("suffix taken") << QStringList{"a", "a (2)", "a"} << QStringList{"a", "a (2)", "a (3)"};
        // Control characters are removed, so both variants collide with "ab".
        QTest::newRow("control characters") << QStringList{"ab", QString::fromUtf16(u"a\u0001b"), QString::fromUtf16(u"\u001Fa\u000Bb")}
                                            << QStringList{"ab", "ab (2)", "ab (3)"};
    }

    void sheetNames()
    {
        QFETCH(QStringList, wished);
        QFETCH(QStringList, names);
        QCOMPARE(xlsxSheetNames(wished), names);
    }

    void cleanedNamesInWorkbook()
    {
        // Checks that the cleaned and de-duplicated names are the ones written to workbook.xml,
        // both in the sheet list and in the filter names.
        const ZipRead zip = readBook({{QStringLiteral("Data"), {}, {}},
                                      {QStringLiteral("data"), {}, {}},
                                      {QStringLiteral("ab"), {}, {}},
                                      {QString::fromUtf16(u"a\u0001b"), {}, {}}});
        const QByteArray workbook = zip.part(QStringLiteral("xl/workbook.xml"));
        QVERIFY(workbook.contains("<sheet name=\"data (2)\" sheetId=\"2\" r:id=\"rId2\"/>"));
        QVERIFY(workbook.contains(">'data (2)'!$A$1:$A$1<"));
        QVERIFY(workbook.contains("<sheet name=\"ab\" sheetId=\"3\" r:id=\"rId3\"/><sheet name=\"ab (2)\" sheetId=\"4\""));
    }

    // Rows per worksheet 4 (the header and 3): the data rows of each worksheet.
    void longSheetGoesOnInFurtherWorksheets_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("perSheet");
        // No rows still gives one worksheet; exactly 3 rows fill one worksheet without a
        // continuation.
        QTest::newRow("none") << 0 << QList<int>{0};
        QTest::newRow("full") << 3 << QList<int>{3};
        QTest::newRow("one over") << 4 << QList<int>{3, 1};
        QTest::newRow("two over") << 7 << QList<int>{3, 3, 1};
    }

    void longSheetGoesOnInFurtherWorksheets()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, perSheet);
        XlsxSheet sheet{QStringLiteral("Points"),
                        {{QStringLiteral("#"), XlsxColumnType::Int, {}}, {QStringLiteral("Note"), XlsxColumnType::Text, {}}},
                        {}};
        for (int i = 1; i <= rows; ++i)
            sheet.rows.append({i, QStringLiteral("n%1").arg(i)});
        // A book of 4 rows per worksheet, followed by a second sheet whose wished name matches the
        // first continuation's name.
        XlsxBook book(4);
        book.addSheet(sheet);
        book.addSheet({QStringLiteral("Points (2)"), {{QStringLiteral("x"), XlsxColumnType::Int, {}}}, {{1}}});
        const ZipRead zip = readBook(book.finish());
        QCOMPARE(zip.fault, QString());

        QByteArray sheets;
        QByteArray names;
        int row = 1;
        for (int k = 0; k < perSheet.size(); ++k) {
            // The first part keeps the wished name, and part k is named "Points (k+1)".
            const QByteArray name = k == 0 ? "Points" : "Points (" + QByteArray::number(k + 1) + ")";
            // The last row is the number of data rows plus the header row.
            const QByteArray last = QByteArray::number(perSheet[k] + 1);
            sheets += "<sheet name=\"" + name + "\" sheetId=\"" + QByteArray::number(k + 1) + "\" r:id=\"rId"
                      + QByteArray::number(k + 1) + "\"/>";
            names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + QByteArray::number(k)
                     + "\" hidden=\"1\">'" + name + "'!$A$1:$B$" + last + "</definedName>";
            const QByteArray xml = zip.part(QStringLiteral("xl/worksheets/sheet%1.xml").arg(k + 1));
            QVERIFY(xml.contains("<dimension ref=\"A1:B" + last + "\"/>"));
            QVERIFY(xml.contains("<autoFilter ref=\"A1:B" + last + "\"/>"));
            // Each worksheet has its own header; the rows go on where the last one stopped.
            QVERIFY(xml.contains("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t>#</t></is></c>"));
            // Each worksheet has its header row plus its own share of the data rows, and no more.
            QCOMPARE(xml.count("<row "), perSheet[k] + 1);
            for (int r = 0; r < perSheet[k]; ++r, ++row) {
                const QByteArray at = QByteArray::number(r + 2);
                QVERIFY(xml.contains("<row r=\"" + at + "\"><c r=\"A" + at + "\" s=\"2\"><v>" + QByteArray::number(row)
                                     + "</v></c><c r=\"B" + at + "\" t=\"inlineStr\"><is><t>n" + QByteArray::number(row)
                                     + "</t></is></c></row>"));
            }
        }
        // row runs across the worksheets without a gap, ending one past the total.
        QCOMPARE(row, rows + 1);
        // The next sheet's wished name, already taken by a continuation, gets a suffix of its own.
        const QByteArray next = perSheet.size() > 1 ? "Points (2) (2)" : "Points (2)";
        // When the sheet has continuations, "Points (2)" is already taken, so the next sheet gets
        // a second suffix.
        const QByteArray workbook = zip.part(QStringLiteral("xl/workbook.xml"));
        QVERIFY2(workbook.contains("<sheets>" + sheets + "<sheet name=\"" + next + "\""), workbook.constData());
        QVERIFY2(workbook.contains("<definedNames>" + names), workbook.constData());
    }

    // A book handed to an output as it is made is the book kept whole.
    void bookHandedOverAsMade()
    {
        const XlsxSheet sheet{QStringLiteral("Data"), {{QStringLiteral("#"), XlsxColumnType::Int, {}}}, {{1}, {2}}};
        QByteArray received;
        // With an output callback, the bytes go to the callback as they are made rather than being
        // kept.
        XlsxBook book(kXlsxMaxRows, [&received](QByteArrayView bytes) { received.append(bytes); });
        book.addSheet(sheet);
        // finish then returns nothing, and the received bytes must equal the book built in one
        // piece.
        QCOMPARE(book.finish(), QByteArray());
        QCOMPARE(received, buildXlsx({sheet}));
    }

    // At the production limit: 1,048,575 data rows fit below the header, one more does not.
    void worksheetRowLimit()
    {
        // Reports 1,048,576 data rows but hands back the same empty row each time, so the test
        // needs no memory per row.
        class EmptyRows : public XlsxRows
        {
        public:
            qint64 count() const override { return 1048576; }
            const CellRow &row(qint64) override { return m_row; }

        private:
            CellRow m_row;
        } rows;
        XlsxBook book;
        // 1,048,576 data rows plus the header is one row more than a worksheet holds, 1,048,576
        // rows, so the last data row must spill over.
        book.addSheet(QStringLiteral("Long"), {{QStringLiteral("#"), XlsxColumnType::Int, {}}}, rows);
        // Only workbook.xml is unpacked; the large worksheet is not needed.
        const ZipRead zip = readBook(book.finish(), {QStringLiteral("xl/workbook.xml")});
        QCOMPARE(zip.fault, QString());
        const QByteArray workbook = zip.part(QStringLiteral("xl/workbook.xml"));
        // The first worksheet ends at row 1,048,576 (1 header plus 1,048,575 rows), and the second
        // holds its header plus the remaining row.
        QVERIFY(workbook.contains(">'Long'!$A$1:$A$1048576<"));
        QVERIFY(workbook.contains(">'Long (2)'!$A$1:$A$2<"));
        QCOMPARE(workbook.count("<sheet "), 2);
    }

    void columnWidths_data()
    {
        QTest::addColumn<XlsxColumn>("column");
        QTest::addColumn<double>("width");
        // Type defaults are 12 for Text and 24 for DateTime. A longer header gives its length plus
        // 2, so 15 gives 17, up to a cap of 40. A given width wins even over a long header.
        QTest::newRow("text default") << XlsxColumn{"a", XlsxColumnType::Text, {}} << 12.0;
        QTest::newRow("datetime default") << XlsxColumn{"a", XlsxColumnType::DateTime, {}} << 24.0;
        QTest::newRow("long header") << XlsxColumn{QString(15, u'h'), XlsxColumnType::Int, {}} << 17.0;
        QTest::newRow("capped") << XlsxColumn{QString(50, u'h'), XlsxColumnType::Int, {}} << 40.0;
        QTest::newRow("given") << XlsxColumn{QString(50, u'h'), XlsxColumnType::Text, 7.5} << 7.5;
    }

    void columnWidths()
    {
        QFETCH(XlsxColumn, column);
        QFETCH(double, width);
        QCOMPARE(xlsxColumnWidth(column), width);
    }

    void serials()
    {
        // Day 0 is 1899-12-30, and 1900-03-01 is 61.
        QCOMPARE(xlsxDateSerial(u"1899-12-30"), 0.0);
        QCOMPARE(xlsxDateSerial(u"1900-03-01"), 61.0);
        QCOMPARE(xlsxDateSerial(u"2024-02-30"), xlsxDateSerial(u"2024-03-01"));
        // Days past the end of a month roll forward into the next month, but a month of 0, a day
        // of 32 or any trailing characters are rejected.
        QCOMPARE(xlsxDateSerial(u"2023-02-31"), 44988.0); // 2023-03-03
        QCOMPARE(xlsxDateSerial(u"2024-00-10"), std::nullopt);
        QCOMPARE(xlsxDateSerial(u"2024-01-32"), std::nullopt);
        QCOMPARE(xlsxDateSerial(u"2024-01-05T"), std::nullopt);
        QCOMPARE(xlsxTimeSerial(u"00:00"), 0.0);
        QCOMPARE(xlsxTimeSerial(u"12:00:00"), 0.5);
        // 1 h 2 min 3 s is 3723 seconds out of 86400. Wrong separators, a dangling colon or a
        // three-digit hour are rejected.
        QCOMPARE(xlsxTimeSerial(u"1:02:03"), 3723 / 86400.0);
        QCOMPARE(xlsxTimeSerial(u"12-00"), std::nullopt);
        QCOMPARE(xlsxTimeSerial(u"12:00:"), std::nullopt);
        QCOMPARE(xlsxTimeSerial(u"123:00"), std::nullopt);
        // Summer time: 2024-07-01 09:00 UTC is 12:00 in Kyiv.
        QCOMPARE(xlsxDateTimeSerial(QDateTime(QDate(2024, 7, 1), QTime(9, 0), Qt::UTC)), 45474.5);
    }

    void noSheets()
    {
        try {
            // A book needs at least one sheet; without one, buildXlsx throws AppError, and
            // reaching QFAIL means it did not throw.
            buildXlsx({});
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("xlsx: no sheets"));
        }
    }
};

QTEST_GUILESS_MAIN(TestXlsxBook)
#include "tst_xlsxwriter.moc"
