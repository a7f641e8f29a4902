// SPDX-License-Identifier: MIT
// CSV text: separator, quoting, byte-order mark and line ends.
#include "csvwriter.h"

#include <QTest>

// Registers CellValue with Qt's meta-type system so QTest data rows can carry cell values.
Q_DECLARE_METATYPE(CellValue)

class TestCsvWriter : public QObject
{
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<QList<CellRow>>("rows");
        QTest::addColumn<QByteArray>("csv");
        // Every expected output starts with the UTF-8 byte-order mark, even the one with no rows.
        const QByteArray bom = "\xEF\xBB\xBF";
        // A field holding the separator or a quote is wrapped in quotes, with inner quotes
        // doubled. Each row ends in CRLF.
        QTest::newRow("quoted semicolon and quote")
            << QList<CellRow>{{1, "a;b"}, {2, "say \"hi\""}} << bom + "1;\"a;b\"\r\n2;\"say \"\"hi\"\"\"\r\n";
        // A line feed or a carriage return forces quotes, but a tab does not.
        QTest::newRow("line breaks") << QList<CellRow>{{"a\nb", "c\rd", "e\tf"}}
                                     << bom + "\"a\nb\";\"c\rd\";e\tf\r\n";
        // An empty string and an absent cell both print as nothing. An empty row still yields its
        // CRLF.
        QTest::newRow("empty and absent cells") << QList<CellRow>{{"", {}, "x"}, {}} << bom + ";;x\r\n\r\n";
        // A number prints with a dot, as in 2.5. Text such as "10,05" and Cyrillic text are
        // written unchanged and unquoted.
        QTest::newRow("formatted numbers and Cyrillic")
            << QList<CellRow>{{"#", "Товщина, мм"}, {1, "10,05"}, {2.5, "Ручний"}}
            << bom + "#;Товщина, мм\r\n1;10,05\r\n2.5;Ручний\r\n";
        QTest::newRow("no rows") << QList<CellRow>{} << bom;
    }

    void encode()
    {
        QFETCH(QList<CellRow>, rows);
        QFETCH(QByteArray, csv);
        QCOMPARE(encodeCsv(rows), csv);
    }
};

QTEST_GUILESS_MAIN(TestCsvWriter)
#include "tst_csvwriter.moc"
