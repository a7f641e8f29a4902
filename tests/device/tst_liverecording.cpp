// SPDX-License-Identifier: MIT
// The recording's workbook read back by an independent spreadsheet reader.
#include "liverecording.h"
#include "localization.h"
#include "python.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

class TestLiveRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // TZ is set and tzset called so that local times, the file name and the cell values are
        // worked out in one zone on every machine.
        qputenv("TZ", "Europe/Kyiv");
        tzset();
    }

    // Each row sets its own language, and cleanup puts "uk" back after it, so a row that fails
    // does not leave its language behind.
    void cleanup() { setLocale(QStringLiteral("uk")); }

    void workbookReadsBack_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("timeHeader");
        QTest::addColumn<QString>("thicknessHeader");
        QTest::addColumn<QString>("liftOff");
        QTest::newRow("en") << "en" << "PC time" << "Thickness, mm" << "lift-off";
        // The uk headers come from translate(), so this row follows the translation table rather
        // than fixed text. The thickness header is the column name, a comma and the unit.
        QTest::newRow("uk") << "uk" << translate(QStringLiteral("live.col.time"))
                            << translate(QStringLiteral("metr.col.thickness")) + ", " + translate(QStringLiteral("unit.mm"))
                            << translate(QStringLiteral("live.noContactShort"));
    }

    // Reading, lift-off, reading: three rows, the middle one text.
    void workbookReadsBack()
    {
        QFETCH(QString, lang);
        QFETCH(QString, timeHeader);
        QFETCH(QString, thicknessHeader);
        QFETCH(QString, liftOff);
        setLocale(lang);
        // The start is built in local time: 09:02:03.450 on 2024-01-05.
        const qint64 start = QDateTime(QDate(2024, 1, 5), QTime(9, 2, 3, 450)).toMSecsSinceEpoch();
        // Three readings at +10 ms (1000), +1010 ms (no value, a lift-off) and +2125 ms (0).
        // Values are hundredths of a millimetre, so 1000 shows as 10.0 and 2125 ms puts the last
        // row at 09:02:05.575.
        const RecordedLive recorded{start, {{start + 10, 1000}, {start + 1010, std::nullopt}, {start + 2125, 0}}};
        // The name carries the start's local date and time to the second; its 450 ms are dropped.
        QCOMPARE(liveFileName(start), "live-20240105-090203.xlsx");

        QTemporaryDir dir;
        const QString path = dir.filePath("live.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(liveWorkbook(recorded)) > 0);
        file.close();
        // The INSPECT_XLSX script reads the saved workbook and prints JSON. Its "sheets" array
        // gives each sheet's title, last row, column widths and cells.
        const QJsonArray sheets = QJsonDocument::fromJson(runPython({QStringLiteral(INSPECT_XLSX), path}))
                                      .object()
                                      .value("sheets")
                                      .toArray();
        QCOMPARE(sheets.size(), 1);
        const QJsonObject sheet = sheets[0].toObject();
        QCOMPARE(sheet["title"].toString(), "live-20240105-090203");
        // Four rows: the header and one row for each reading, the lift-off included.
        QCOMPARE(sheet["maxRow"].toInt(), 4);
        QCOMPARE(sheet["widths"].toObject()["B"].toDouble(), 14.0);
        QHash<QString, QJsonObject> cells;
        for (const QJsonValue &cell : sheet["cells"].toArray())
            cells.insert(cell["ref"].toString(), cell.toObject());
        QCOMPARE(cells["A1"]["value"].toString(), timeHeader);
        QCOMPARE(cells["B1"]["value"].toString(), thicknessHeader);
        QCOMPARE(cells["A2"]["value"].toString(), "2024-01-05T09:02:03.460000");
        // The hyphens are escaped in the number format, and ".000" shows milliseconds: 03.450 + 10
        // ms reads back as 03.460.
        QCOMPARE(cells["A2"]["format"].toString(), "yyyy\\-mm\\-dd hh:mm:ss.000");
        QCOMPARE(cells["A4"]["value"].toString(), "2024-01-05T09:02:05.575000");
        QCOMPARE(cells["B2"]["value"].toDouble(), 10.0);
        QCOMPARE(cells["B2"]["format"].toString(), "0.00");
        // The lift-off is a text cell ("s"), while the zero reading in B4 stays a number ("n"). A
        // reading of 0 is therefore never taken for a lift-off.
        QCOMPARE(cells["B3"]["type"].toString(), "s");
        QCOMPARE(cells["B3"]["value"].toString(), liftOff);
        QCOMPARE(cells["B4"]["value"].toDouble(), 0.0);
        QCOMPARE(cells["B4"]["type"].toString(), "n");
    }
};

QTEST_GUILESS_MAIN(TestLiveRecording)
#include "tst_liverecording.moc"
