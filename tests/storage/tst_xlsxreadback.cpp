// SPDX-License-Identifier: MIT
// Workbooks read back by an independent spreadsheet reader (openpyxl): values,
// cell types, number formats, bold frozen header, autofilter and column widths;
// books written sheet by sheet, with a sheet longer than a worksheet holds.
#include "python.h"
#include "xlsxbook.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <ctime>

class TestXlsxReadback : public QObject
{
    Q_OBJECT

private:
    // Builds the whole book in memory from the sheets and reads it back through the byte overload.
    QJsonArray read(const QList<XlsxSheet> &sheets) { return read(buildXlsx(sheets)); }

    // Writes the bytes to book.xlsx in a fresh temporary folder, runs the INSPECT_XLSX script on
    // that path through runPython and returns the "sheets" array of the JSON it prints. If the
    // file cannot be written, it returns an empty array, so the test's size check fails instead of
    // the reader being run.
    QJsonArray read(const QByteArray &book)
    {
        // The temporary folder and the book inside it are removed when read returns, which is
        // after the Python run has finished with the file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(book) < 0)
            return {};
        // Closing flushes the bytes to disk before the reader opens the file by its path.
        file.close();
        return QJsonDocument::fromJson(runPython({QStringLiteral(INSPECT_XLSX), path}))
            .object()
            .value(QStringLiteral("sheets"))
            .toArray();
    }

private slots:
    void initTestCase()
    {
        // The date-time cell is written in local time, so TZ is pinned for the expected serials;
        // tzset makes the C library read the new TZ.
        qputenv("TZ", "Europe/Kyiv");
        tzset();
    }

    void typedSheetsReadBack()
    {
        // The name is longer than the 31 characters a sheet title may have. The second sheet with
        // this name is cut to 27 characters so that " (2)" still fits within 31.
        const QString longName = QStringLiteral("Вимірювання трубопроводу №12 (ділянка Б)"); // 40 characters
        XlsxSheet points{longName,
                         {{QStringLiteral("#"), XlsxColumnType::Int, 7},
                          {QStringLiteral("Date"), XlsxColumnType::Date, {}},
                          {QStringLiteral("Time"), XlsxColumnType::Time, {}},
                          {QStringLiteral("Thickness, mm"), XlsxColumnType::Num2, {}},
                          {QStringLiteral("Ratio"), XlsxColumnType::Num3, {}},
                          {QStringLiteral("Gain"), XlsxColumnType::Num1, {}},
                          {QStringLiteral("Taken"), XlsxColumnType::DateTime, {}},
                          {QStringLiteral(" Note <&>"), XlsxColumnType::Text, 22}},
                         {}};
        // The data row: one value per column, with the date and time given as text, a local
        // date-time with milliseconds, and a note holding XML specials and leading spaces.
        points.rows.append({1, "2024-01-05", "7:05", 10.05, 0.125, 42.5,
                            QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30, 123), Qt::LocalTime),
                            "  a<b & \"c\" 'd'"});
        // An impossible date rolls over to 2024-03-01, and "abc" in a numeric column comes back as
        // text. The absent value, the invalid date-time and the empty text leave E3, G3 and H3
        // without a cell.
        points.rows.append({2, "2024-02-30", "23:59:59", "abc", {}, 1e-7, QDateTime(), ""});
        // Four sheets: the long name twice, then Data and data, which differ only in case, so that
        // titles must be made unique without regard to case.
        const QList<XlsxSheet> sheets{points, {longName, {{QStringLiteral("Only"), XlsxColumnType::Int, {}}}, {}},
                                      {QStringLiteral("Data"), {}, {}}, {QStringLiteral("data"), {}, {}}};
        const QJsonArray book = read(sheets);
        QCOMPARE(book.size(), 4);

        QStringList titles;
        for (const QJsonValue &s : book)
            titles.append(s[QStringLiteral("title")].toString());
        QCOMPARE(titles, (QStringList{longName.left(31), longName.left(27) + " (2)", "Data", "data (2)"}));

        const QJsonObject first = book[0].toObject();
        QCOMPARE(first[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
        // The filter covers the header and both data rows across the eight columns, A to H.
        QCOMPARE(first[QStringLiteral("filter")].toString(), QStringLiteral("A1:H3"));
        const QJsonObject widths = first[QStringLiteral("widths")].toObject();
        // Widths 7 and 22 are given explicitly. The others come from type defaults or the header
        // length: D's 13-character header plus 2 gives 15, and the date-time default is 24.
        const QList<QPair<QString, double>> expectedWidths{{"A", 7},  {"B", 11}, {"C", 10}, {"D", 15},
                                                           {"E", 10}, {"F", 10}, {"G", 24}, {"H", 22}};
        for (const auto &[letter, width] : expectedWidths)
            QCOMPARE(widths[letter].toDouble(), width);

        QHash<QString, QJsonObject> cells;
        for (const QJsonValue &c : first[QStringLiteral("cells")].toArray())
            cells.insert(c[QStringLiteral("ref")].toString(), c.toObject());
        struct Expected
        {
            const char *ref;
            const char *type;
            QVariant value;
            const char *format;
        };
        // The type letters are openpyxl's: s for string, n for number, d for date. Values are
        // compared as strings, so numbers are checked by their written form.
        const QList<Expected> expected{
            {"A1", "s", "#", "General"},
            {"H1", "s", " Note <&>", "General"},
            {"A2", "n", 1, "0"},
            {"B2", "d", "2024-01-05T00:00:00", "mm-dd-yy"},
            {"C2", "d", "07:05:00", "h:mm:ss"},
            {"D2", "n", "10.05", "0.00"},
            {"E2", "n", "0.125", "0.000"},
            {"F2", "n", "42.5", "0.0"},
            {"G2", "d", "2024-01-05T10:20:30.123000", "yyyy\\-mm\\-dd hh:mm:ss.000"},
            {"H2", "s", "  a<b & \"c\" 'd'", "General"},
            {"B3", "d", "2024-03-01T00:00:00", "mm-dd-yy"},
            {"C3", "d", "23:59:59", "h:mm:ss"},
            {"D3", "s", "abc", "General"},
            {"F3", "n", "1e-07", "0.0"},
        };
        for (const Expected &e : expected) {
            const QJsonObject c = cells.value(QString::fromLatin1(e.ref));
            QVERIFY2(!c.isEmpty(), e.ref);
            QCOMPARE(c[QStringLiteral("type")].toString(), QString::fromLatin1(e.type));
            QCOMPARE(c[QStringLiteral("value")].toVariant().toString(), e.value.toString());
            QCOMPARE(c[QStringLiteral("format")].toString(), QString::fromLatin1(e.format));
            // Only header cells are bold. A two-character reference ending in 1 is exactly A1 to
            // H1 here, since a ref such as A10 would have three characters.
            QCOMPARE(c[QStringLiteral("bold")].toBool(), QByteArray(e.ref).endsWith("1") && strlen(e.ref) == 2);
        }
        // Absent, empty and invalid values leave no cell.
        QCOMPARE(cells.size(), 8 + 8 + 5);
        // 8 header cells, 8 cells in row 2 and 5 in row 3 (A3, B3, C3, D3 and F3). The listed refs
        // are the three values that are expected to leave no cell.
        QVERIFY(!cells.contains(QStringLiteral("E3")) && !cells.contains(QStringLiteral("G3"))
                && !cells.contains(QStringLiteral("H3")));

        // A sheet without rows: only the bold header, and the filter on it.
        const QJsonObject empty = book[1].toObject();
        // With no data rows, both the filter and the last row stay on the header row alone.
        QCOMPARE(empty[QStringLiteral("filter")].toString(), QStringLiteral("A1:A1"));
        QCOMPARE(empty[QStringLiteral("maxRow")].toInt(), 1);
        const QJsonArray emptyCells = empty[QStringLiteral("cells")].toArray();
        QCOMPARE(emptyCells.size(), 1);
        QCOMPARE(emptyCells[0][QStringLiteral("value")].toString(), QStringLiteral("Only"));
        QVERIFY(emptyCells[0][QStringLiteral("bold")].toBool());
    }

    // Sheets added one at a time, the middle one longer than a worksheet
    // holds (rows per worksheet lowered to 4: the header and 3).
    void bookWithContinuedSheetReadsBack()
    {
        XlsxSheet first{QStringLiteral("First"),
                        {{QStringLiteral("#"), XlsxColumnType::Int, 7}, {QStringLiteral("Thickness, mm"), XlsxColumnType::Num2, {}}},
                        {{1, 10.5}, {2, 3.05}}};
        XlsxSheet points{QStringLiteral("Points"),
                         {{QStringLiteral("#"), XlsxColumnType::Int, 7}, {QStringLiteral("Date"), XlsxColumnType::Date, {}}},
                         {}};
        // Seven rows, dated 2024-01-01 to 2024-01-07, so each date can be matched against its row
        // number.
        for (int i = 1; i <= 7; ++i)
            points.rows.append({i, QStringLiteral("2024-01-0%1").arg(i)});
        // At 4 rows per worksheet, 1 header plus 3 data rows, the 7 rows of Points split 3, 3 and
        // 1 over three worksheets.
        XlsxBook book(4);
        book.addSheet(first);
        book.addSheet(points);
        // The last sheet is added after the split, so it must follow the continuation worksheets,
        // both in order and in its title.
        book.addSheet({QStringLiteral("Last"), {{QStringLiteral("Note"), XlsxColumnType::Text, {}}}, {{"x"}}});
        const QJsonArray sheets = read(book.finish());

        QStringList titles;
        for (const QJsonValue &s : sheets)
            titles.append(s[QStringLiteral("title")].toString());
        QCOMPARE(titles, (QStringList{"First", "Points", "Points (2)", "Points (3)", "Last"}));
        // First: 2 header cells plus 2 rows of 2 cells gives 6. Last: 1 header cell plus "x" gives
        // 2.
        QCOMPARE(sheets[0][QStringLiteral("cells")].toArray().size(), 6);
        QCOMPARE(sheets[4][QStringLiteral("cells")].toArray().size(), 2);

        // Each part of the long sheet: its own bold header, frozen and filtered, then the next rows.
        const QList<QString> filters{"A1:B4", "A1:B4", "A1:B2"};
        // n counts data rows across all three parts. It must run unbroken from 1 to 7 and end at 8
        // after the loop.
        int n = 1;
        for (int k = 0; k < 3; ++k) {
            const QJsonObject part = sheets[1 + k].toObject();
            QCOMPARE(part[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
            QCOMPARE(part[QStringLiteral("filter")].toString(), filters[k]);
            const QJsonArray cells = part[QStringLiteral("cells")].toArray();
            QCOMPARE(cells[0][QStringLiteral("value")].toString(), QStringLiteral("#"));
            QVERIFY(cells[0][QStringLiteral("bold")].toBool());
            QCOMPARE(cells[1][QStringLiteral("value")].toString(), QStringLiteral("Date"));
            // After the two header cells, the cells come in pairs: the row number, then its date.
            for (qsizetype c = 2; c < cells.size(); c += 2, ++n) {
                QCOMPARE(cells[c][QStringLiteral("value")].toInt(), n);
                QCOMPARE(cells[c + 1][QStringLiteral("type")].toString(), QStringLiteral("d"));
                QCOMPARE(cells[c + 1][QStringLiteral("value")].toString(), QStringLiteral("2024-01-0%1T00:00:00").arg(n));
            }
        }
        QCOMPARE(n, 8);
    }
};

QTEST_GUILESS_MAIN(TestXlsxReadback)
#include "tst_xlsxreadback.moc"
