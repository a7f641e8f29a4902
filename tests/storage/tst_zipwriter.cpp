// SPDX-License-Identifier: MIT
// Deflated ZIP archives: the fixed header fields, entries read back by an
// independent reader (Python's zipfile) and by unzip, entries streamed in
// pieces, archives handed to an output as they are made, and the refusal of
// what would need ZIP64.
#include "apperror.h"
#include "readzip.h"
#include "zipwriter.h"

#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

namespace {

QList<ZipPart> sampleEntries()
{
    QByteArray binary(70000, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 31 + (i >> 8));
    QByteArray text;
    for (int i = 0; i < 40000; ++i)
        text += "<row r=\"" + QByteArray::number(i) + "\"><c s=\"2\"><v>" + QByteArray::number(i % 97) + "</v></c></row>";
    return {{QStringLiteral("a.txt"), "hello"},
            {QStringLiteral("empty"), {}},
            {QStringLiteral("dir/Товщина €.bin"), binary},
            {QStringLiteral("rows.xml"), text}};
}

QByteArray archive(const QList<ZipPart> &entries)
{
    ZipWriter zip;
    for (const ZipPart &e : entries)
        zip.addEntry(e.name, e.data);
    return zip.finish();
}

} // namespace

class TestZipWriter : public QObject
{
    Q_OBJECT

private slots:
    void entriesReadBack()
    {
        const QList<ZipPart> entries = sampleEntries();
        const QByteArray zip = archive(entries);
        const ZipRead read = readZip(zip);
        QCOMPARE(read.fault, QString());
        QCOMPARE(read.entries.size(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(read.entries[i].name, entries[i].name);
            QCOMPARE(read.entries[i].data, entries[i].data);
        }
        // Repetitive text shrinks to a fraction.
        QVERIFY2(zip.size() < entries[3].data.size() / 5 + 70000 + 1000, QByteArray::number(zip.size()).constData());

        // The first local header, literally: deflated, sizes after the data, UTF-8 name,
        // 1980-01-01 00:00; then the data descriptor with the CRC and size of "hello".
        QCOMPARE(zip.left(14).toHex(), QByteArray("504b0304" "1400" "0808" "0800" "0000" "2100"));
        QCOMPARE(zip.mid(14, 12), QByteArray(12, '\0'));
        QCOMPARE(zip.mid(26, 9).toHex(), QByteArray("0500" "0000" "612e747874"));
        const qsizetype descriptor = zip.indexOf(QByteArray::fromHex("504b0708"), 35);
        QVERIFY(descriptor > 35);
        QCOMPARE(zip.mid(descriptor + 4, 4).toHex(), QByteArray("86a61036"));
        QCOMPARE(qFromLittleEndian<quint32>(zip.constData() + descriptor + 12), 5u);

        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        if (unzip.isEmpty())
            return;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a.zip")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(zip);
        file.close();
        QProcess test;
        test.start(unzip, {QStringLiteral("-tq"), file.fileName()});
        QVERIFY(test.waitForFinished(30000));
        QCOMPARE(test.exitCode(), 0);
    }

    // An entry written in pieces, compressed as they come, is the same as one written whole.
    void streamedEntry()
    {
        QByteArray whole;
        ZipWriter zip;
        zip.beginEntry(QStringLiteral("streamed.xml"));
        for (int i = 0; i < 200000; ++i) {
            const QByteArray piece = "<c r=\"A" + QByteArray::number(i) + "\"/>";
            zip.sink().append(std::string_view(piece.constData(), size_t(piece.size())));
            zip.compressIfFull();
            whole += piece;
        }
        zip.endEntry();
        const ZipRead read = readZip(zip.finish());
        QCOMPARE(read.fault, QString());
        QCOMPARE(read.entries.size(), 1);
        QCOMPARE(read.entries[0].data.size(), whole.size());
        QCOMPARE(read.entries[0].data, whole);
    }

    // With an output the bytes leave as they are made, the same bytes as kept whole;
    // an output that fails stops the writing.
    void archiveHandedOverAsMade()
    {
        const QList<ZipPart> entries = sampleEntries();
        QByteArray received;
        qsizetype beforeFinish = 0;
        ZipWriter zip([&received](QByteArrayView bytes) { received.append(bytes); });
        for (const ZipPart &e : entries)
            zip.addEntry(e.name, e.data);
        beforeFinish = received.size();
        QCOMPARE(zip.finish(), QByteArray());
        QCOMPARE(received, archive(entries));
        QVERIFY2(beforeFinish > received.size() / 2, QByteArray::number(beforeFinish).constData());

        ZipWriter refused([](QByteArrayView) { throw AppError(QStringLiteral("disk full")); });
        QVERIFY_THROWS_EXCEPTION(AppError, refused.addEntry(entries[3].name, entries[3].data));
    }

    void emptyArchive()
    {
        QCOMPARE(ZipWriter().finish().toHex(), QByteArray("504b0506" + QByteArray(36, '0')));
    }

    // Without ZIP64 the end record cannot count more: refused, never written corrupt.
    void tooManyEntriesFail()
    {
        ZipWriter zip;
        for (int i = 0; i < 0xFFFF; ++i)
            zip.addEntry(QString::number(i), {});
        QVERIFY_THROWS_EXCEPTION(AppError, zip.addEntry(QStringLiteral("one more"), {}));
    }
};

QTEST_GUILESS_MAIN(TestZipWriter)
#include "tst_zipwriter.moc"
