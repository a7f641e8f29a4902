// SPDX-License-Identifier: MIT
#include "crc32.h"

#include <QTest>

class TestCrc32 : public QObject
{
    Q_OBJECT

private slots:
    // Expected CRCs for fixed inputs. The empty input gives 0, and "123456789" gives the
    // well-known CRC-32 check value.
    void knownValues_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint32>("crc");
        QTest::newRow("empty") << QByteArray() << 0x00000000u;
        QTest::newRow("check string") << QByteArray("123456789") << 0xCBF43926u;
        // A single zero byte still gives a nonzero CRC.
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << 0xD202EF8Du;
        QTest::newRow("pangram") << QByteArray("The quick brown fox jumps over the lazy dog") << 0x414FA339u;
    }

    void knownValues()
    {
        QFETCH(QByteArray, data);
        QFETCH(quint32, crc);
        QCOMPARE(Crc32::of(data), crc);
    }

    // Feeding the same 1001 bytes in two pieces must give the same value as Crc32::of over the
    // whole buffer. The splits include an empty first piece (0) and a one-byte last piece (1000).
    void piecewiseUpdateEqualsWhole()
    {
        // Fills the buffer with a repeating pattern, i * 7 + 3 truncated to char, so that every
        // split point sees different neighbouring bytes.
        QByteArray data(1001, Qt::Uninitialized);
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 7 + 3);
        for (int split : {0, 1, 3, 4, 5, 500, 1000}) {
            // A fresh Crc32 for each split, so no state carries over between the cases.
            Crc32 crc;
            crc.update(QByteArrayView(data).first(split));
            crc.update(QByteArrayView(data).sliced(split));
            QCOMPARE(crc.value(), Crc32::of(data));
        }
    }
};

QTEST_APPLESS_MAIN(TestCrc32)
#include "tst_crc32.moc"
