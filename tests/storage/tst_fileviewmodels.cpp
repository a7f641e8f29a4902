// SPDX-License-Identifier: MIT
// What the storage file views show of a points file, an A-scan and a B-scan.
#include "ascaninfo.h"
#include "bscaninfo.h"
#include "localization.h"
#include "pointstable.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

namespace {

// The header comes first, then one CRLF record per thickness text, each with the same date, time,
// velocity 5930, mode 1 and probe 2.
QByteArray pointsFile(const QList<QByteArray> &thicknesses, const QByteArray &header = "SerialId;1234")
{
    QByteArray bytes = header + "\r\n";
    for (const QByteArray &thickness : thicknesses)
        bytes += "24.03.11;09:55:26;" + thickness + ";5930;1;2\r\n";
    return bytes;
}

// An empty list still adds a blank line after the header, because join gives "" between the two
// CRLFs.
QByteArray bscanFile(const QList<QByteArray> &values, const QByteArray &header = "B-Scan;24.03.11;09:55:26;1234;5930;1;2")
{
    return header + "\r\n" + values.join("\r\n") + "\r\n";
}

// A 504-byte A-scan with serial 42, 5930 m/s, mode 0, probe 3 and `points` peaks.
QByteArray ascanFile(int thickness, int points)
{
    // Every byte not written below stays 0.
    QByteArray bytes(504, '\0');
    auto *p = reinterpret_cast<uchar *>(bytes.data());
    // The marker comes first, then serial 42, both little-endian.
    qToLittleEndian<quint32>(AScan::kMarker, p);
    qToLittleEndian<quint32>(42, p + 4);
    // Bytes 8 to 13 match the expected "03/11/2024 07:05:09": hour 7, minute 5, second 9, year 24,
    // month 3, day 11.
    p[8] = 7;
    p[9] = 5;
    p[10] = 9;
    p[11] = 24;
    p[12] = 3;
    p[13] = 11;
    // Thickness is in hundredths, so 800 shows as "8.00 mm".
    qToLittleEndian<quint16>(quint16(thickness), p + 14);
    qToLittleEndian<quint16>(5930, p + 16);
    p[19] = 3;
    // Byte 21 holds the peak count.
    p[21] = uchar(points);
    for (int i = 0; i < points; ++i) {
        // Each peak is 8 bytes from offset 24: a 32-bit position (400, 500, …) and a 16-bit value
        // of 50 four bytes later. Three peaks fill bytes 24 to 47.
        qToLittleEndian<quint32>(quint32(400 + 100 * i), p + 24 + 8 * i);
        qToLittleEndian<quint16>(50, p + 28 + 8 * i);
    }
    return bytes;
}

QStringList values(const QVariantList &entries, const QString &field)
{
    // An entry without the field adds an empty string.
    QStringList out;
    for (const QVariant &entry : entries)
        out.append(entry.toMap().value(field).toString());
    return out;
}

// "n min max mean sd", or "" without statistics.
QString statsLine(const QVariant &stats)
{
    // No statistics gives "", matching the empty stats column.
    if (stats.isNull())
        return {};
    const QVariantMap map = stats.toMap();
    return QStringList{map[u"n"_qs].toString(), map[u"min"_qs].toString(), map[u"max"_qs].toString(),
                       map[u"mean"_qs].toString(), map[u"sd"_qs].toString()}
        .join(u' ');
}

} // namespace

class TestFileViewModels : public QObject
{
    Q_OBJECT

private slots:
    // init runs before each test function, so a locale one test sets does not carry into the next.
    void init() { setLocale(QStringLiteral("en")); }

    void pointsCounts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("recordCount");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("zeros");
        QTest::addColumn<QString>("stats");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<QString>("serial");

        // The zero is counted but left out of the statistics. 10 and 12 give n 2, mean 11, and
        // sample deviation √2 ≈ 1.414.
        QTest::newRow("one zero of three") << pointsFile({"10.00", "0.00", "12.00"}) << 3 << 3 << 1
                                           << "2 10.00 12.00 11.00 1.414" << 0 << "1234";
        // A single value has a deviation of 0.000.
        QTest::newRow("one record") << pointsFile({"7.25"}) << 1 << 1 << 0 << "1 7.25 7.25 7.25 0.000" << 0 << "1234";
        // With only zeros there are no statistics at all.
        QTest::newRow("only zeros") << pointsFile({"0", "0.00"}) << 2 << 2 << 2 << "" << 0 << "1234";
        // Bad lines count as records but give no rows; each gives a warning.
        QTest::newRow("every line bad") << pointsFile({"x", "-"}) << 2 << 0 << 0 << "" << 2 << "1234";
        // A header other than "SerialId;…" costs one warning and the serial, but the records still
        // load.
        QTest::newRow("bad header") << pointsFile({"9.00"}, "Serial") << 1 << 1 << 0 << "1 9.00 9.00 9.00 0.000" << 1 << "";
        // The empty-file warning is not listed.
        QTest::newRow("empty file") << QByteArray() << 0 << 0 << 0 << "" << 0 << "";
    }

    void pointsCounts()
    {
        QFETCH(QByteArray, bytes);
        PointsTable table;
        table.setFile(PointsRows::read(bytes));
        QTEST(int(table.recordCount()), "recordCount");
        QTEST(table.rowCount(), "rows");
        QTEST(table.zeros(), "zeros");
        QTEST(statsLine(table.stats()), "stats");
        QTEST(int(table.warnings().size()), "warnings");
        QTEST(table.serial(), "serial");
    }

    // Bad lines keep their place in the numbering; cells follow the language.
    void pointsCells_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("deleteText");

        // Row 1 is the third line. The bad line took index 1 and no row, so the row is numbered 3.
        QTest::newRow("en") << "en" << QStringList{"3", "03/11/2024", "09:55:26", "10.50", "5930", "EEE", u"\u041F111-5-K12"_qs}
                            << u"№3: 03/11/2024 09:55:26 — 10.50 mm"_qs;
        QTest::newRow("uk") << "uk" << QStringList{"3", "11.03.2024", "09:55:26", "10,50", "5930", "EEE", u"\u041F111-5-K12"_qs}
                            << u"№3: 11.03.2024 09:55:26 — 10,50 мм"_qs;
    }

    void pointsCells()
    {
        QFETCH(QString, locale);
        setLocale(locale);
        PointsTable table;
        table.setFile(PointsRows::read(pointsFile({"0", "bad", "10.50"})));
        const QVariantMap row = table.row(1);
        const QStringList cells{row[u"number"_qs].toString(), row[u"date"_qs].toString(), row[u"time"_qs].toString(),
                                row[u"thickness"_qs].toString(), row[u"speed"_qs].toString(), row[u"mode"_qs].toString(),
                                row[u"probe"_qs].toString()};
        QTEST(cells, "cells");
        QTEST(table.deleteText(1), "deleteText");
        // recordIndex maps a row back to its record: row 1 is record 2.
        QCOMPARE(table.recordIndex(1), 2);
        // Row 0 is the "0" record, flagged as a zero.
        QVERIFY(table.row(0)[u"zero"_qs].toBool());
        QVERIFY(!row[u"zero"_qs].toBool());
        // The probe note names the file's probe id, 2.
        QVERIFY(row[u"probeNote"_qs].toString().contains(u"(id 2)"_qs));
    }

    void pointsFollowLanguage()
    {
        PointsTable table;
        table.setFile(PointsRows::read(pointsFile({"10.50"})));
        // Both spies are attached before the locale change so they catch its signals.
        QSignalSpy cells(&table, &QAbstractItemModel::dataChanged);
        QSignalSpy texts(&table, &PointsTable::textsChanged);
        setLocale(QStringLiteral("ru"));
        // One locale switch gives exactly one dataChanged and one textsChanged, and the thickness
        // is reformatted with a comma.
        QCOMPARE(cells.size(), 1);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(table.row(0)[u"thickness"_qs].toString(), u"10,50"_qs);
    }

    void pointsWarnings()
    {
        // Every one of the 70 broken lines gets its own warning. They are numbered by file line,
        // starting at 2 after the header.
        QList<QByteArray> lines(70, "broken");
        PointsTable table;
        table.setFile(PointsRows::read(pointsFile(lines)));
        const QVariantList warnings = table.warnings();
        QCOMPARE(warnings.size(), 70);
        QCOMPARE(warnings.first().toMap()[u"label"_qs].toString(), u"line 2: invalid record"_qs);
        QCOMPARE(warnings.last().toMap()[u"label"_qs].toString(), u"line 71: invalid record"_qs);
        QVERIFY(warnings.first().toMap()[u"text"_qs].toString().contains(u"broken"_qs));
    }

    void bscan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("stats");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QStringList>("entries");

        // The last four values: velocity and mode come from primary(), then probe and date from
        // secondary().
        const QStringList full{"5930 m/s", "EEE", u"\u041F111-5-K12"_qs, "03/11/2024 09:55:26"};
        // Here "10.5" counts as 10.05. That gives min 10.05, max 10.50, mean 10.275 shown as
        // 10.28, and sample deviation 0.45/√2 ≈ 0.318.
        QTest::newRow("legacy") << bscanFile({"10.5", "10.50"}) << 2 << true << "2 10.05 10.50 10.28 0.318"
                                << "1234" << full;
        // The zero is counted in count but left out of the statistics.
        QTest::newRow("zero value") << bscanFile({"0", "9.00"}) << 2 << false << "1 9.00 9.00 9.00 0.000" << "1234"
                                    << full;
        // bscanFile({}) ends in a blank line, which still gives a count of 0.
        QTest::newRow("no values") << bscanFile({}) << 0 << false << "" << "1234" << full;
        // A bare "B-Scan" header leaves the serial empty, shows "—" for missing fields, and shows
        // "?" for the mode.
        QTest::newRow("bad header") << bscanFile({"9.00"}, "B-Scan") << 1 << false << "1 9.00 9.00 9.00 0.000" << ""
                                    << QStringList{u"—"_qs, "?", u"—"_qs, u"—"_qs};
    }

    void bscan()
    {
        QFETCH(QByteArray, bytes);
        BScanInfo info;
        info.setBytes(bytes);
        QTEST(info.count(), "count");
        QTEST(info.legacy(), "legacy");
        QTEST(statsLine(info.stats()), "stats");
        QTEST(info.serial(), "serial");
        QTEST(values(info.primary(), u"value"_qs) + values(info.secondary(), u"value"_qs), "entries");
        // The labels stay fixed whatever the header holds.
        QCOMPARE(values(info.primary(), u"label"_qs), (QStringList{"Velocity", "Mode"}));
        QCOMPARE(values(info.secondary(), u"label"_qs), (QStringList{"Probe", "Date"}));
    }

    void ascan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("hasPoints");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QStringList>("entries");

        const QStringList rest{"5930 m/s", "SE", u"\u041F111-10-K6"_qs, "03/11/2024 07:05:09"};
        // A thickness of 800 shows as "8.00 mm", and three peaks give hasPoints.
        QTest::newRow("thickness") << ascanFile(800, 3) << true << true << "00042" << QStringList{"8.00 mm"} + rest;
        // A thickness of 0 shows "—", and no peaks means no points.
        QTest::newRow("no thickness, no points") << ascanFile(0, 0) << true << false << "00042" << QStringList{u"—"_qs} + rest;
        // Ten bytes are not a valid A-scan: the main value is empty, and there are no primary or
        // secondary entries.
        QTest::newRow("10 bytes") << ascanFile(800, 3).left(10) << false << false << "" << QStringList{""};
    }

    void ascan()
    {
        QFETCH(QByteArray, bytes);
        AScanInfo info;
        QSignalSpy changed(&info, &ScanInfo::changed);
        info.setBytes(bytes);
        // setBytes emits changed exactly once, even for invalid bytes.
        QCOMPARE(changed.size(), 1);
        QTEST(info.valid(), "valid");
        QTEST(info.hasPoints(), "hasPoints");
        QTEST(info.serial(), "serial");
        QTEST(QStringList{info.main().value(u"value"_qs).toString()} + values(info.primary(), u"value"_qs)
                  + values(info.secondary(), u"value"_qs),
              "entries");
        // None of the cases, not even the invalid one, yields a warning.
        QVERIFY(info.warnings().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileViewModels)

#include "tst_fileviewmodels.moc"
