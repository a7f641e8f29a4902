// SPDX-License-Identifier: MIT
// Points files: parsing with line warnings, counting on raw bytes, deleting one
// record byte for byte.
#include "formaterrors.h"
#include "localization.h"
#include "pointsfile.h"

#include <QTest>

namespace {

// "index@line" for every record, to compare index and line numbering at a glance.
QStringList positions(const PointsFile &file)
{
    QStringList out;
    for (const PointsRecord &record : file.records)
        out.append(QStringLiteral("%1@%2").arg(record.index).arg(record.line));
    return out;
}

// "line:code:text" for every warning.
QStringList findings(const QList<ParseWarning> &warnings)
{
    QStringList out;
    for (const ParseWarning &warning : warnings)
        out.append(QStringLiteral("%1:%2:%3").arg(warning.line).arg(warning.codeKey(), warning.text));
    return out;
}

// A valid record as recordFields reads it: date, time, thickness 10.5 (1050 hundredths), speed
// 5920, mode 0 ("se") and probe 3.
const QByteArray kRecord = "24.01.31;12:34:56;10.5;5920;0;3";

} // namespace

class TestPointsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A null QVariant here means the header was not accepted, so no serial id is expected.
        QTest::addColumn<QVariant>("serialId");
        // Counts every line after the first, bad and blank ones included, so it can exceed the
        // records: the empty-line row has 3 lines and 2 records.
        QTest::addColumn<qint64>("recordCount");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("warnings");

        const QVariant none;
        QTest::newRow("header only, CR LF") << QByteArray("SerialId;01234\r\n") << QVariant("01234") << 0LL
                                            << QStringList{} << QStringList{};
        QTest::newRow("empty") << QByteArray() << none << 0LL << QStringList{} << QStringList{"0:empty:"};
        // The byte-order mark is dropped before reading, so a file of just the mark counts as
        // empty.
        QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << none << 0LL << QStringList{}
                                              << QStringList{"0:empty:"};
        QTest::newRow("mark, CR LF, no final LF")
            << QByteArray("\xEF\xBB\xBFSerialId;7\r\n" + kRecord + "\r\n" + kRecord) << QVariant("7") << 2LL
            << QStringList{"0@2", "1@3"} << QStringList{};
        QTest::newRow("empty line shifts later indexes")
            << QByteArray("SerialId;7\n" + kRecord + "\n\n" + kRecord + "\n") << QVariant("7") << 3LL
            << QStringList{"0@2", "2@4"} << QStringList{"3:bad_record:"};
        // The first line is taken as the header; a record there fails with its whole text in the
        // warning, and the next line becomes index 0.
        QTest::newRow("record in place of the header")
            << QByteArray(kRecord + "\n" + kRecord + "\n") << none << 1LL << QStringList{"0@2"}
            << QStringList{"1:bad_header:" + QString::fromLatin1(kRecord)};
        QTest::newRow("header with trailing spaces") << QByteArray("SerialId;12 \t\n") << QVariant("12") << 0LL
                                                     << QStringList{} << QStringList{};
        // Blanks before the id are not trimmed, unlike those after it, so this header fails.
        QTest::newRow("header variants that fail")
            << QByteArray("SerialId; 12\n") << none << 0LL << QStringList{}
            << QStringList{"1:bad_header:SerialId; 12"};
        QTest::newRow("serialid in lower case") << QByteArray("serialid;12\n") << none << 0LL << QStringList{}
                                                << QStringList{"1:bad_header:serialid;12"};
        // A lone LF is one empty line, read as a header that fails with empty text; nothing
        // follows, so the count is 0.
        QTest::newRow("only LF") << QByteArray("\n") << none << 0LL << QStringList{} << QStringList{"1:bad_header:"};
        // Two LFs end the header and then one blank line, which counts and warns, unlike the
        // single final LF of the first row.
        QTest::newRow("blank last line counts") << QByteArray("SerialId;1\n\n") << QVariant("1") << 1LL
                                                << QStringList{} << QStringList{"2:bad_record:"};

        // Field formats: each bad line is reported whole, the good ones still read.
        const QList<QByteArray> bad{
            "24.01.31;12:34:56;10.5;5920;0",          // five fields
            "24.01.31;12:34:56;-10.5;5920;0;3",       // sign
            "24.01.31;12:34:56;10,5;5920;0;3",        // decimal comma
            "24.01.31;12:34:56;1e3;5920;0;3",         // exponent
            "24.01.31;12:34:56;10.505;5920;0;3",      // three decimals
            "24.01.31;12:34:56;10.;5920;0;3",         // dot without decimals
            "24.01.31;12:34:56;.5;5920;0;3",          // no whole part
            "2024.01.31;12:34:56;10.5;5920;0;3",      // four-digit year
            "24-01-31;12:34:56;10.5;5920;0;3",        // date separator
            "24.01.31;12:34;10.5;5920;0;3",           // short time
            "24.01.31;12:34:56;10.5;+5920;0;3",       // signed velocity
            "24.01.31;12:34:56;10.5;5920;;3",         // empty mode
            "24.01.31;12:34:56;10.5;5920;0;99999999999", // probe overflows
            "24.01.31;12:34:56;99999999999;5920;0;3", // thickness overflows
            "24.01.31;12:34:56;1\xD9\xA0;5920;0;3",   // Arabic-Indic digit
            "24.01.31;12:34:56;\xFF\xFE;5920;0;3",    // invalid UTF-8
        };
        QByteArray bytes = "SerialId;5\n";
        QStringList warnings;
        for (qsizetype i = 0; i < bad.size(); ++i) {
            bytes += bad[i] + "\n";
            // The warning text is the whole line without its LF, decoded as UTF-8, so invalid
            // bytes appear as replacement characters.
            warnings.append(QStringLiteral("%1:bad_record:%2").arg(i + 2).arg(QString::fromUtf8(bad[i])));
        }
        bytes += "  24.01.31 ;\t12:34:56;\xC2\xA0" "10.5\xC2\xA0;5920 ;0;3;extra;fields\n";
        // The count covers the bad lines as well: 16 + 1 = 17.
        QTest::newRow("field formats") << bytes << QVariant("5") << qint64(bad.size() + 1)
                                       << QStringList{QStringLiteral("%1@%2").arg(bad.size()).arg(bad.size() + 2)}
                                       << warnings;
    }

    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, serialId);
        QFETCH(qint64, recordCount);
        QFETCH(QStringList, records);
        QFETCH(QStringList, warnings);

        const PointsFile file = parsePoints(bytes);
        // The id compares as a QVariant, null when the header failed, so one column covers both
        // cases.
        QCOMPARE(file.serialIdValue(), serialId);
        QCOMPARE(file.recordCount, recordCount);
        QCOMPARE(positions(file), records);
        QCOMPARE(findings(file.warnings), warnings);
        // Counting on the raw bytes must reach the same count as the full parse in every row.
        QCOMPARE(countRecords(bytes), recordCount);
        // Only the count is compared for the QString overload, since decoding replaces the invalid
        // bytes of the field-formats row.
        QCOMPARE(parsePoints(QString::fromUtf8(bytes)).recordCount, recordCount);

        // The values alone: the same file, its records without date and time.
        PointsFile values = file;
        for (PointsRecord &record : values.records)
            record.date = record.time = QString();
        QCOMPARE(parsePointValues(bytes), values);
    }

    void recordFields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("thickness");
        QTest::addColumn<QString>("mode");

        // A single decimal is tenths: 10.5 gives 1050 hundredths, not 1005 as a legacy B-scan
        // value would.
        QTest::newRow("one decimal is tenths") << QByteArray("24.01.31;12:34:56;10.5;5920;0;3") << 1050 << "se";
        // Modes 1 and 3 both give "eee", mode 0 gives "se", and 7 falls to "unknown".
        QTest::newRow("two decimals") << QByteArray("24.01.31;12:34:56;10.05;5920;1;3") << 1005 << "eee";
        QTest::newRow("whole millimetres") << QByteArray("24.01.31;12:34:56;10;5920;3;3") << 1000 << "eee";
        QTest::newRow("zero is a record") << QByteArray("24.01.31;12:34:56;0;5920;7;3") << 0 << "unknown";
    }

    void recordFields()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, thickness);
        QFETCH(QString, mode);

        // The two-digit year 24 is read as 2024 and the date comes back in ISO order.
        const PointsFile file = parsePoints(QByteArray("SerialId;1\r\n" + line + "\r\n"));
        QCOMPARE(file.records.size(), 1);
        const PointsRecord &record = file.records.front();
        QCOMPARE(record.date, QStringLiteral("2024-01-31"));
        QCOMPARE(record.time, QStringLiteral("12:34:56"));
        QCOMPARE(record.thickness, thickness);
        QCOMPARE(record.speed, 5920);
        QCOMPARE(record.modeKey(), mode);
        QCOMPARE(record.probe, 3);
    }

    void removeRecord_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QByteArray>("expected");

        // Indexes count lines after the header, so index 1 is "b"; every other byte, line endings
        // included, is kept.
        QTest::newRow("middle, CR LF") << QByteArray("H\r\na\r\nb\r\nc\r\n") << 1LL << QByteArray("H\r\na\r\nc\r\n");
        QTest::newRow("first, LF") << QByteArray("H\na\nb\n") << 0LL << QByteArray("H\nb\n");
        QTest::newRow("last with LF") << QByteArray("H\r\na\r\nb\r\n") << 1LL << QByteArray("H\r\na\r\n");
        // With no terminator after the last record, the CR LF that ended the record before it
        // stays.
        QTest::newRow("last without LF keeps the LF before")
            << QByteArray("H\r\na\r\nb") << 1LL << QByteArray("H\r\na\r\n");
        // Removing "b" takes its LF with it, while the CR LF after "a" and the unterminated "c"
        // are untouched.
        QTest::newRow("mixed endings stay") << QByteArray("H\na\r\nb\nc") << 1LL << QByteArray("H\na\r\nc");
        // A blank line holds an index too, so index 1 removes the empty line.
        QTest::newRow("empty line") << QByteArray("H\na\n\nb\n") << 1LL << QByteArray("H\na\nb\n");
        QTest::newRow("only record") << QByteArray("H\r\na") << 0LL << QByteArray("H\r\n");
        // The removal works on bytes, so the mark and the bytes that are not UTF-8 survive
        // unchanged.
        QTest::newRow("mark and odd bytes stay") << QByteArray("\xEF\xBB\xBFH\xFF\na\nb\xC3") << 0LL
                                                 << QByteArray("\xEF\xBB\xBFH\xFF\nb\xC3");
    }

    void removeRecord()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, index);
        QFETCH(QByteArray, expected);

        const QByteArray result = ::removeRecord(bytes, index);
        QCOMPARE(result, expected);
        // Whatever line was removed, the count of the result drops by exactly one.
        QCOMPARE(countRecords(result), countRecords(bytes) - 1);
    }

    void removeRecordOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("index");

        QTest::newRow("header only") << QByteArray("SerialId;1\r\n") << 0LL;
        QTest::newRow("header without LF") << QByteArray("SerialId;1") << 0LL;
        QTest::newRow("empty file") << QByteArray() << 0LL;
        QTest::newRow("past the end") << QByteArray("H\na\nb") << 2LL;
        QTest::newRow("negative") << QByteArray("H\na\nb") << -1LL;
    }

    void removeRecordOutOfRange()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, index);

        // Only RangeError is caught; any other exception escapes and fails the test, and a call
        // that returns is failed by QFAIL.
        try {
            ::removeRecord(bytes, index);
            QFAIL("no error");
        } catch (const RangeError &error) {
            QCOMPARE(error.message(), QStringLiteral("record %1 not found").arg(index));
            QCOMPARE(error.name(), QStringLiteral("RangeError"));
        }
    }

    // Deleting index k takes away exactly the line the parser reported as index k.
    void removeMatchesParser()
    {
        // After the header: a record (index 0), "broken" (1), a blank line (2), the 7.25 record
        // (3) and an unterminated record (4); records 0, 3 and 4 parse.
        const QByteArray bytes = "SerialId;1\r\n" + kRecord + "\r\nbroken\r\n\r\n24.01.31;12:34:56;7.25;5920;0;3\r\n"
            + kRecord;
        const PointsFile before = parsePoints(bytes);
        for (const PointsRecord &record : before.records) {
            const PointsFile after = parsePoints(::removeRecord(bytes, record.index));
            QCOMPARE(after.recordCount, before.recordCount - 1);
            QList<PointsRecord> expected;
            for (const PointsRecord &other : before.records) {
                if (other.index == record.index)
                    continue;
                PointsRecord moved = other;
                // Records after the removed one move up a line, so index and line both fall by
                // one; earlier ones keep both.
                if (other.index > record.index) {
                    --moved.index;
                    --moved.line;
                }
                expected.append(moved);
            }
            QCOMPARE(after.records, expected);
        }
    }

    void newFileHoldsTheHeaderOnly()
    {
        // A new file is the header with a CR LF, and parsing it back gives the id with no records
        // and no warnings.
        const QByteArray bytes = newPointsFile(QStringLiteral("01234"));
        QCOMPARE(bytes, QByteArray("SerialId;01234\r\n"));
        const PointsFile file = parsePoints(bytes);
        QCOMPARE(file.serialId, QStringLiteral("01234"));
        QVERIFY(file.records.isEmpty() && file.warnings.isEmpty());
    }

    void warningLabels()
    {
        // On a numbered line the label joins the line and the code's text; the warning's own text
        // "x" does not appear.
        QCOMPARE((ParseWarning{3, ParseCode::BadRecord, QStringLiteral("x")}.label()),
                 QStringLiteral("line 3: invalid record"));
        QCOMPARE((ParseWarning{0, ParseCode::Empty, {}}.label()), QStringLiteral("empty file"));
        QCOMPARE(parseCodeText(ParseCode::BadCount), QStringLiteral("point count exceeds the maximum"));
    }
};

QTEST_GUILESS_MAIN(TestPointsFile)
#include "tst_pointsfile.moc"
