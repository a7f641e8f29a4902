// SPDX-License-Identifier: MIT
// A-scans and B-scans, with the mode and probe tables they are shown through.
#include "ascan.h"
#include "bscan.h"
#include "formaterrors.h"
#include "localization.h"
#include "measurementtables.h"

#include <QTest>
#include <QtEndian>

namespace {

// An A-scan image of `size` bytes (cut short below the header) with `stored` as its point count.
QByteArray aScanBytes(qsizetype size, int stored, quint32 marker = AScan::kMarker)
{
    // The buffer is never shorter than the header, so the writes below stay in bounds; left(size)
    // cuts it back for the too-short cases.
    QByteArray bytes(std::max<qsizetype>(size, AScan::kHeaderSize), '\0');
    auto *p = reinterpret_cast<uchar *>(bytes.data());
    // Little-endian fields at fixed offsets: marker at 0, serial id at 4, hour, minute and second
    // at 8 to 10, then year, month and day.
    qToLittleEndian<quint32>(marker, p);
    qToLittleEndian<quint32>(4000123456u, p + 4);
    p[8] = 7;  // hour
    p[9] = 5;  // minute
    p[10] = 9; // second
    p[11] = 24;
    p[12] = 1;
    p[13] = 31;
    qToLittleEndian<quint16>(1234, p + 14);
    qToLittleEndian<quint16>(5920, p + 16);
    p[18] = 1;
    p[19] = 8;
    p[20] = 20;
    // The stored point count is one byte, so only 0 to 255 can be written.
    p[21] = uchar(stored);
    // Slots of 8 bytes start at offset 24 and only whole slots inside size are filled: 504 bytes
    // give (504 - 24) / 8 = 60.
    for (qsizetype i = 0; 24 + 8 * i + 8 <= size; ++i) {
        uchar *slot = p + 24 + 8 * i;
        // Slot i holds 100 * (i + 1), then 40 - i % 40, then i % 4, giving the {100, 40, 0}, {200,
        // 39, 1}, {300, 38, 2} that aScanFields expects.
        qToLittleEndian<quint32>(quint32(100 * (i + 1)), slot);
        qToLittleEndian<quint16>(quint16(40 - i % 40), slot + 4);
        slot[6] = uchar(i % 4);
        slot[7] = 0xEE;
    }
    return bytes.left(size);
}

QStringList findings(const QList<ParseWarning> &warnings)
{
    QStringList out;
    for (const ParseWarning &warning : warnings)
        out.append(QStringLiteral("%1:%2:%3").arg(warning.line).arg(warning.codeKey(), warning.text));
    return out;
}

} // namespace

class TestScanFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void aScanFields()
    {
        // A full 504-byte file has 60 slots, but only the stored count of 3 is read.
        const AScan scan = parseAScan(aScanBytes(504, 3));
        QVERIFY(scan.warnings.isEmpty());
        QCOMPARE(scan.serialId, 4000123456LL);
        QCOMPARE(scan.datetime, QStringLiteral("2024-01-31T07:05:09"));
        QCOMPARE(scan.thickness, 1234);
        QCOMPARE(scan.speed, 5920);
        QCOMPARE(scan.modeRaw, 1);
        QCOMPARE(scan.modeKey(), QStringLiteral("eee"));
        QCOMPARE(scan.probe, 8);
        QCOMPARE(scan.threshold, 20);
        const QList<AScanPoint> points{{100, 40, 0}, {200, 39, 1}, {300, 38, 2}};
        QCOMPARE(scan.points, points);
    }

    void aScanDamage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<int>("points");

        // With no slots at all, the size is reported, then the count of 5 that no slot backs.
        QTest::newRow("header alone, count 5") << aScanBytes(24, 5) << QStringList{"0:bad_size:24", "0:bad_count:5"}
                                               << 0;
        // A count above the 60 slots is reported and the points stop at 60.
        QTest::newRow("count 61 in a full file") << aScanBytes(504, 61) << QStringList{"0:bad_count:61"} << 60;
        QTest::newRow("count 255") << aScanBytes(504, 255) << QStringList{"0:bad_count:255"} << 60;
        // 53 bytes hold three whole slots and 5 spare bytes; the count of 4 is reported and three
        // points are read.
        QTest::newRow("partial last slot") << aScanBytes(24 + 8 * 3 + 5, 4)
                                           << QStringList{"0:bad_size:53", "0:bad_count:4"} << 3;
        // Bytes past 60 slots are a size problem, yet all 60 points are read.
        QTest::newRow("longer file, 60 points") << aScanBytes(600, 60) << QStringList{"0:bad_size:600"} << 60;
        // A wrong marker is shown in lower-case hex without padding, and the points are still
        // read.
        QTest::newRow("other marker") << aScanBytes(504, 2, 0x00000ABCu) << QStringList{"0:bad_marker:abc"} << 2;
        QTest::newRow("zero marker") << aScanBytes(504, 0, 0) << QStringList{"0:bad_marker:0"} << 0;
    }

    void aScanDamage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, warnings);
        QFETCH(int, points);

        const AScan scan = parseAScan(bytes);
        QCOMPARE(findings(scan.warnings), warnings);
        QCOMPARE(scan.points.size(), points);
        QCOMPARE(scan.speed, 5920);
    }

    void aScanTooShort()
    {
        // Below 24 bytes there is no whole header, and parsing throws instead of warning.
        for (const qsizetype size : {0, 1, 23}) {
            try {
                parseAScan(aScanBytes(size, 0));
                QFAIL("no error");
            } catch (const FormatError &error) {
                QCOMPARE(error.message(), QStringLiteral("A-scan file too short"));
            }
        }
    }

    void thresholdLevels()
    {
        // The five cases fit 60 minus the value, floored at zero: 20 gives 40, 0 gives 60, 60 and
        // above give 0.
        QCOMPARE(thresholdLevel(70), 0);
        QCOMPARE(thresholdLevel(20), 40);
        QCOMPARE(thresholdLevel(60), 0);
        QCOMPARE(thresholdLevel(0), 60);
        QCOMPARE(thresholdLevel(255), 0);
    }

    void bScan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QStringList>("warnings");

        const QByteArray header = "B-Scan;24.01.31;12:34:56;01234;5920;0;2\r\n";
        // Two decimals are hundredths and whole numbers are millimetres: 10.05 gives 1005, 10
        // gives 1000.
        QTest::newRow("hundredths and whole values") << QByteArray(header + "10.50\r\n10.05\r\n10\r\n0\r\n")
                                                     << QList<int>{1050, 1005, 1000, 0} << false << QStringList{};
        // A single decimal digit marks the legacy form, where it is hundredths: 10.5 gives 1005
        // and sets legacy, while 10.50 still gives 1050.
        QTest::newRow("legacy one-digit hundredths") << QByteArray(header + "10.5\n10.50\n")
                                                     << QList<int>{1005, 1050} << true << QStringList{};
        QTest::newRow("bad values are not measurements")
            << QByteArray(header + "10.505\n-1\n10,5\nabc\n1e2\n.5\n7.\n3.25")
            << QList<int>{325} << false
            << QStringList{"2:bad_value:10.505", "3:bad_value:-1", "4:bad_value:10,5", "5:bad_value:abc",
                           "6:bad_value:1e2", "7:bad_value:.5", "8:bad_value:7."};
        // The byte-order mark is skipped, blank-only lines are passed over without warnings and
        // padding is trimmed, so " 2" gives 200.
        QTest::newRow("blank lines skipped, spaces trimmed")
            << QByteArray("\xEF\xBB\xBF" + header + "\r\n  1.25 \r\n\t\r\n\xC2\xA0 2\xC2\xA0\n\n")
            << QList<int>{125, 200} << false << QStringList{};
        QTest::newRow("invalid UTF-8 value") << QByteArray(header + " 1\xFF\n2\n") << QList<int>{200} << false
                                             << QStringList{QStringLiteral("2:bad_value:1\uFFFD")};
        // A lower-case tag is warned about, but the values after it are still read; 1.5 is the
        // legacy form, 105.
        QTest::newRow("lower-case header still reads values")
            << QByteArray("b-scan;24.01.31;12:34:56;1;5920;0;2\n1.5\n") << QList<int>{105} << true
            << QStringList{"1:bad_header:b-scan;24.01.31;12:34:56;1;5920;0;2"};
        QTest::newRow("six header fields") << QByteArray("B-Scan;24.01.31;12:34:56;1;5920;0\n1\n") << QList<int>{100}
                                           << false << QStringList{"1:bad_header:B-Scan;24.01.31;12:34:56;1;5920;0"};
        QTest::newRow("empty") << QByteArray() << QList<int>{} << false << QStringList{"0:empty:"};
        QTest::newRow("header only") << QByteArray(header) << QList<int>{} << false << QStringList{};
    }

    void bScan()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, values);
        QFETCH(bool, legacy);
        QFETCH(QStringList, warnings);

        const BScan scan = parseBScan(bytes);
        QCOMPARE(scan.values, values);
        QCOMPARE(scan.legacy, legacy);
        QCOMPARE(findings(scan.warnings), warnings);
        // Decoding first must give an equal scan; fromUtf8 already turns the invalid byte into
        // U+FFFD.
        QCOMPARE(parseBScan(QString::fromUtf8(bytes)), scan);
    }

    void bScanHeader()
    {
        // Fields after the tag are trimmed and those past the seventh ignored; the serial id stays
        // a string with its leading zero.
        const BScan good = parseBScan(QByteArray("B-Scan; 24.01.31 ;12:34:56;01234 ;5920;3;2;extra\n"));
        QCOMPARE(good.date, QStringLiteral("2024-01-31"));
        QCOMPARE(good.time, QStringLiteral("12:34:56"));
        QCOMPARE(good.serialId, QStringLiteral("01234"));
        QCOMPARE(good.speed, 5920);
        QCOMPARE(good.modeRaw, 3);
        QCOMPARE(good.modeKey(), QStringLiteral("eee"));
        QCOMPARE(good.probe, 2);

        // Fields that do not match are absent, without a warning.
        const BScan odd = parseBScan(QByteArray("B-Scan;2024-01-31;12:34;SN1;-5;x;;\n1\n"));
        QVERIFY(odd.warnings.isEmpty());
        QVERIFY(!odd.date && !odd.time && !odd.serialId && !odd.speed && !odd.modeRaw && !odd.probe);
        QCOMPARE(odd.modeKey(), QStringLiteral("unknown"));
        QVERIFY(odd.speedValue().isNull());

        // A blank after the tag stops the line from counting as a header: one warning and no
        // header fields, though the rest would match.
        const BScan bad = parseBScan(QByteArray("B-Scan ;24.01.31;12:34:56;1;5920;0;2\n"));
        QVERIFY(!bad.date && !bad.speed);
        QCOMPARE(bad.warnings.size(), 1);
    }

    void modeTexts_data()
    {
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<QString>("text");

        // Modes 1 and 3 share EEE, other numbers get "method N" and an absent mode "?".
        QTest::newRow("0") << QVariant(0) << "SE";
        QTest::newRow("1") << QVariant(1) << "EEE";
        QTest::newRow("3") << QVariant(3) << "EEE";
        QTest::newRow("2") << QVariant(2) << "method 2";
        QTest::newRow("absent") << QVariant() << "?";
    }

    void modeTexts()
    {
        QFETCH(QVariant, raw);
        QFETCH(QString, text);
        QCOMPARE(modeText(raw.isNull() ? std::nullopt : std::optional<int>(raw.toInt())), text);
    }

    void probeNames()
    {
        QCOMPARE(probeTypeName(1), QStringLiteral(u"\u041F111-2.5-K12"));
        QCOMPARE(probeTypeName(8), QStringLiteral(u"\u041F112-5-4x4-\u0411T"));
        QCOMPARE(probeTypeName(10), QStringLiteral(u"\u041F112-5-10/2-A-05"));
        // Ids 0 and 11 get no name.
        QCOMPARE(probeTypeName(0), std::nullopt);
        QCOMPARE(probeTypeName(11), std::nullopt);

        const QString legacy = QStringLiteral(u" \u2014 files from firmware 1.04\u20131.06.2 store the probe position in "
                                              u"the device list here, so the name may be wrong");
        // The note is the probe name with its id, or "unknown probe" for an unnamed id, followed
        // by the legacy warning.
        QCOMPARE(probeNote(3), QStringLiteral(u"\u041F111-10-K6 (id 3)") + legacy);
        QCOMPARE(probeNote(42), QStringLiteral("unknown probe (id 42)") + legacy);
    }
};

QTEST_GUILESS_MAIN(TestScanFiles)
#include "tst_scanfiles.moc"
