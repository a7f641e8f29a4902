// Deflated ZIP archives: the fixed header fields, entries read back by an
// independent reader (Python's zipfile) and by unzip, entries streamed in
// pieces, entries put in front, and the refusal of what would need ZIP64.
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

        // The first local header, literally: deflated, UTF-8 name, 1980-01-01 00:00, CRC and size of "hello".
        QCOMPARE(zip.left(14).toHex(), QByteArray("504b0304" "1400" "0008" "0800" "0000" "2100"));
        QCOMPARE(zip.mid(14, 4).toHex(), QByteArray("86a61036"));
        QCOMPARE(qFromLittleEndian<quint32>(zip.constData() + 22), 5u);
        QCOMPARE(zip.mid(26, 9).toHex(), QByteArray("0500" "0000" "612e747874"));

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

    void entriesPutInFront()
    {
        const QList<ZipPart> entries = sampleEntries();
        ZipWriter front;
        front.addEntry(entries[0].name, entries[0].data);
        front.addEntry(entries[1].name, entries[1].data);
        ZipWriter back;
        back.addEntry(entries[2].name, entries[2].data);
        back.addEntry(entries[3].name, entries[3].data);
        back.prepend(std::move(front));
        const QByteArray zip = back.finish();
        QCOMPARE(zip, archive(entries));
        QCOMPARE(readZip(zip).fault, QString());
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
        ZipWriter front;
        front.addEntry(QStringLiteral("one more"), {});
        QVERIFY_THROWS_EXCEPTION(AppError, zip.prepend(std::move(front)));
    }
};

QTEST_GUILESS_MAIN(TestZipWriter)
#include "tst_zipwriter.moc"
