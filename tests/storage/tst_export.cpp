// SPDX-License-Identifier: MIT
#include "commandharness.h"
#include "exportsheets.h"
#include "localization.h"
#include "pointsfile.h"
#include "savefiles.h"
#include "virtualclock.h"

#include <QTest>

class TestExport : public QObject
{
    Q_OBJECT

private slots:
    // English keeps the column headers and number formats equal to the fixed strings below.
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void pointsSheetTakesTheGoodRecords()
    {
        // The file has two good records with an unparseable line between them.
        const QByteArray file = "SerialId;01234\r\n"
                                "24.01.31;12:34:56;10.05;5920;0;3\r\n"
                                "garbage\r\n"
                                "24.02.01;08:00:00;0;6300;1;99\r\n";
        const XlsxSheet sheet = pointsSheet(QStringLiteral("line"), file);

        QStringList headers;
        for (const XlsxColumn &column : sheet.columns)
            headers.append(column.header);
        // Column order is fixed. Columns 0 and 6 carry explicit widths of 7 and 22.
        QCOMPARE(headers, (QStringList{"#", "Date", "Time", "Thickness, mm", "Velocity, m/s", "Mode", "Probe"}));
        QCOMPARE(sheet.columns[0].width, std::optional<double>(7));
        QCOMPARE(sheet.columns[6].width, std::optional<double>(22));
        QCOMPARE(sheet.rows.size(), 2); // the bad line is left out
        QCOMPARE(sheet.rows[0][0].toText(), QStringLiteral("1"));
        // The file's yy.mm.dd date "24.01.31" becomes the ISO date 2024-01-31.
        QCOMPARE(sheet.rows[0][1].toText(), QStringLiteral("2024-01-31"));
        QCOMPARE(sheet.rows[0][3].toText(), QStringLiteral("10.05"));
        // The garbage line still takes an index, so the third data line shows as 3, not 2.
        QCOMPARE(sheet.rows[1][0].toText(), QStringLiteral("3")); // the record's index + 1
        QCOMPARE(sheet.rows[1][6].toText(), QStringLiteral("99")); // an unknown probe by its id
    }

    // Long files are read a few thousand lines at a time: rows across those
    // parts keep the file's order and each record's index, bad lines and all.
    void longPointsFileReadInParts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QByteArray lines;
        for (int i = 0; i < 10000; ++i) {
            // Lines where i % 997 == 5 gain an extra bad line, and lines where i % 1500 == 7 gain
            // an empty line. Either way the record line still follows, so bad lines land in many
            // parts. For example, i = 1234 gives "24.01.11;12:16:44;65.5;5920;0;1".
            if (i % 997 == 5)
                lines += "bad line\r\n";
            else if (i % 1500 == 7)
                lines += "\n";
            lines += "24.01." + QByteArray::number(10 + i / 1000) + ";12:" + QByteArray::number(10 + i / 200 % 50) + ":"
                     + QByteArray::number(10 + i % 50) + ";" + QByteArray::number(i % 90 + 1) + ".5;5920;0;1\r\n";
        }
        // The three rows cover: a BOM and a CRLF header; no header at all; and an LF header with
        // the final CRLF chopped off.
        QTest::newRow("header") << "\xEF\xBB\xBFSerialId;01234\r\n" + lines;
        QTest::newRow("no header") << lines;
        QTest::newRow("no final line feed") << "SerialId;01234\n" + lines.chopped(2);
    }

    void longPointsFileReadInParts()
    {
        QFETCH(QByteArray, file);
        // parsePoints over the whole file is the reference that the part-by-part sheet must match
        // row for row.
        const PointsFile whole = parsePoints(file);
        const XlsxSheet sheet = pointsSheet(QStringLiteral("line"), file);
        QCOMPARE(sheet.rows.size(), whole.records.size());
        for (qsizetype i = 0; i < sheet.rows.size(); ++i) {
            const PointsRecord &record = whole.records[i];
            const CellRow &row = sheet.rows[i];
            QCOMPARE(row[0].number(), double(record.index + 1));
            QCOMPARE(row[1].text(), record.date);
            QCOMPARE(row[2].text(), record.time);
            // Thickness is held in hundredths, so a record's 6550 must show as 65.5.
            QCOMPARE(row[3].number(), record.thickness / 100.0);
        }
    }

    void bscanSheetKeepsZeros()
    {
        // A header line, then three values, one of them 0.
        const XlsxSheet sheet = bscanSheet(QStringLiteral("b"), "B-Scan;24.01.31;12:34:56;01234;5920;3;2\n1.25\n0\n2\n");
        QCOMPARE(sheet.columns.size(), 2);
        QCOMPARE(sheet.columns[1].header, QStringLiteral("Thickness, mm"));
        QCOMPARE(sheet.rows.size(), 3);
        // Rows are numbered from 1, so the second value is row 2, and its 0 is kept as a row.
        QCOMPARE(sheet.rows[1][0].toText(), QStringLiteral("2"));
        QCOMPARE(sheet.rows[1][1].toText(), QStringLiteral("0"));
        QCOMPARE(sheet.rows[2][1].toText(), QStringLiteral("2"));
    }

    void savingAFileCanBeCancelled()
    {
        CommandHarness host;
        VirtualClock clock;
        // A save dialog scripted with no path stands for the user cancelling, so saveBytes yields
        // no path.
        host.dialogs().scriptSaveFile(std::nullopt);
        QVERIFY(!clock.run(saveBytes(host.commands(), QStringLiteral("a.csv"), "x")));
        host.dialogs().scriptSaveFile(host.path(QStringLiteral("out/a.csv")));
        QDir().mkpath(host.path(QStringLiteral("out")));
        // On success saveBytes returns the chosen path and writes the bytes there.
        QCOMPARE(clock.run(saveBytes(host.commands(), QStringLiteral("a.csv"), "x")).value_or(QString()), host.path(QStringLiteral("out/a.csv")));
        QCOMPARE(host.content(QStringLiteral("out/a.csv")), QByteArray("x"));
        // The dialog was offered the same suggested name on both attempts.
        QCOMPARE(host.dialogs().suggestedNames(), (QStringList{"a.csv", "a.csv"}));
    }

    void anExportFolderTakesManyFiles()
    {
        CommandHarness host;
        VirtualClock clock;
        // With no folder scripted, the pick yields no ExportFolder.
        QVERIFY(!clock.run(pickExportFolder(host.commands())));
        QDir().mkpath(host.path(QStringLiteral("exports")));
        host.dialogs().scriptFolder(host.path(QStringLiteral("exports")));
        std::optional<ExportFolder> folder = clock.run(pickExportFolder(host.commands()));
        QVERIFY(folder);
        QCOMPARE(folder->label(), host.path(QStringLiteral("exports")));
        // Writing the same name twice replaces the first file rather than adding a second one.
        clock.run(folder->write(QStringLiteral("a.xlsx"), "first"));
        clock.run(folder->write(QStringLiteral("a.xlsx"), "second"));
        QCOMPARE(host.content(QStringLiteral("exports/a.xlsx")), QByteArray("second"));
    }
};

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
