#include "commandharness.h"
#include "exportsheets.h"
#include "localization.h"
#include "savefiles.h"
#include "virtualclock.h"

#include <QTest>

class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void pointsSheetTakesTheGoodRecords()
    {
        const QByteArray file = "SerialId;01234\r\n"
                                "24.01.31;12:34:56;10.05;5920;0;3\r\n"
                                "garbage\r\n"
                                "24.02.01;08:00:00;0;6300;1;99\r\n";
        const XlsxSheet sheet = pointsSheet(QStringLiteral("line"), file);

        QStringList headers;
        for (const XlsxColumn &column : sheet.columns)
            headers.append(column.header);
        QCOMPARE(headers, (QStringList{"#", "Date", "Time", "Thickness, mm", "Velocity, m/s", "Mode", "Probe"}));
        QCOMPARE(sheet.columns[0].width, std::optional<double>(7));
        QCOMPARE(sheet.columns[6].width, std::optional<double>(22));
        QCOMPARE(sheet.rows.size(), 2); // the bad line is left out
        QCOMPARE(sheet.rows[0][0].toText(), QStringLiteral("1"));
        QCOMPARE(sheet.rows[0][1].toText(), QStringLiteral("2024-01-31"));
        QCOMPARE(sheet.rows[0][3].toText(), QStringLiteral("10.05"));
        QCOMPARE(sheet.rows[1][0].toText(), QStringLiteral("3")); // the record's index + 1
        QCOMPARE(sheet.rows[1][6].toText(), QStringLiteral("99")); // an unknown probe by its id
    }

    void bscanSheetKeepsZeros()
    {
        const XlsxSheet sheet = bscanSheet(QStringLiteral("b"), "B-Scan;24.01.31;12:34:56;01234;5920;3;2\n1.25\n0\n2\n");
        QCOMPARE(sheet.columns.size(), 2);
        QCOMPARE(sheet.columns[1].header, QStringLiteral("Thickness, mm"));
        QCOMPARE(sheet.rows.size(), 3);
        QCOMPARE(sheet.rows[1][0].toText(), QStringLiteral("2"));
        QCOMPARE(sheet.rows[1][1].toText(), QStringLiteral("0"));
        QCOMPARE(sheet.rows[2][1].toText(), QStringLiteral("2"));
    }

    void savingAFileCanBeCancelled()
    {
        CommandHarness host;
        VirtualClock clock;
        host.dialogs().scriptSaveFile(std::nullopt);
        QVERIFY(!clock.run(saveBytes(host.commands(), QStringLiteral("a.csv"), "x")));
        host.dialogs().scriptSaveFile(host.path(QStringLiteral("out/a.csv")));
        QDir().mkpath(host.path(QStringLiteral("out")));
        QVERIFY(clock.run(saveBytes(host.commands(), QStringLiteral("a.csv"), "x")));
        QCOMPARE(host.content(QStringLiteral("out/a.csv")), QByteArray("x"));
        QCOMPARE(host.dialogs().suggestedNames(), (QStringList{"a.csv", "a.csv"}));
    }

    void anExportFolderTakesManyFiles()
    {
        CommandHarness host;
        VirtualClock clock;
        QVERIFY(!clock.run(pickExportFolder(host.commands())));
        QDir().mkpath(host.path(QStringLiteral("exports")));
        host.dialogs().scriptFolder(host.path(QStringLiteral("exports")));
        std::optional<ExportFolder> folder = clock.run(pickExportFolder(host.commands()));
        QVERIFY(folder);
        QCOMPARE(folder->label(), host.path(QStringLiteral("exports")));
        clock.run(folder->write(QStringLiteral("a.xlsx"), "first"));
        clock.run(folder->write(QStringLiteral("a.xlsx"), "second"));
        QCOMPARE(host.content(QStringLiteral("exports/a.xlsx")), QByteArray("second"));
    }
};

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
