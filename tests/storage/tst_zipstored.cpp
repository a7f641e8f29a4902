// Stored ZIP archives: every header field, and the archive read back by an
// independent reader (Python's zipfile) and by unzip.
#include "python.h"
#include "storedzip.h"
#include "apperror.h"
#include "zipstored.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The script opens the archive named in argv[1] and prints one JSON object: "bad" holds what
// testzip returns, which is None when every entry checks out, and each entry gives its name, its
// data as hex, its compression method, its date_time and whether flag bit 0x800 (UTF-8 name) is
// set.
const char *kListScript = R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    print(json.dumps({"bad": bad, "entries": [
        {"name": i.filename, "data": z.read(i).hex(), "method": i.compress_type,
         "time": list(i.date_time), "utf8": bool(i.flag_bits & 0x800)} for i in z.infolist()]}))
)";

// Three entries cover a short text, zero-length data, and a 70000-byte body (more than 65535)
// under a non-ASCII name with a directory part.
QList<ZipEntry> sampleEntries()
{
    // The pattern i * 31 + (i >> 8), cut to a char, keeps the bytes varied and the same on every
    // run.
    QByteArray binary(70000, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 31 + (i >> 8));
    return {{QStringLiteral("a.txt"), "hello"},
            {QStringLiteral("empty"), {}},
            {QStringLiteral("dir/Товщина €.bin"), binary}};
}

} // namespace

class TestZipStored : public QObject
{
    Q_OBJECT

private slots:
    void headersAndLayout()
    {
        const QList<ZipEntry> entries = sampleEntries();
        const QByteArray zip = zipStored(entries);
        const StoredZip read = readStoredZip(zip);
        // An empty fault string is what the test takes as a clean read.
        QCOMPARE(read.fault, QString());
        QCOMPARE(read.entries.size(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(read.entries[i].name, entries[i].name);
            QCOMPARE(read.entries[i].data, entries[i].data);
        }
        // The first local header, literally: stored, UTF-8 name, 1980-01-01 00:00, CRC of "hello".
        QCOMPARE(zip.left(35).toHex(),
                 QByteArray("504b0304" "1400" "0008" "0000" "0000" "2100" "86a61036" "05000000" "05000000"
                            "0500" "0000" "612e747874"));
        // The data starts at offset 35, after the 30-byte fixed header and the 5-byte name; in the
        // header above, the date 0x0021 is day 1, month 1 (1 << 5) and year 1980 + 0.
        QCOMPARE(zip.mid(35, 5), QByteArray("hello"));
    }

    void emptyArchive()
    {
        // An empty archive is just the 22-byte end record: its signature, then 18 zero bytes (36
        // hex digits) for counts, sizes, offset and comment length.
        QCOMPARE(zipStored({}).toHex(), QByteArray("504b0506" + QByteArray(36, '0')));
    }

    // Without ZIP64 the end record cannot count more: refused, never written corrupt.
    void tooManyEntriesFail()
    {
        ZipBuilder zip;
        // 0xFFFF = 65535 is the most a 16-bit count can hold, so all of these succeed and the
        // 65536th throws.
        for (int i = 0; i < 0xFFFF; ++i)
            zip.addEntry(QString::number(i), {});
        QVERIFY_THROWS_EXCEPTION(AppError, zip.addEntry(QStringLiteral("one more"), {}));
    }

    void readByZipfile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QList<ZipEntry> entries = sampleEntries();
        file.write(zipStored(entries));
        file.close();

        const QJsonObject listing =
            QJsonDocument::fromJson(runPython({QStringLiteral("-c"), QString::fromUtf8(kListScript), path})).object();
        // Checking for the key first tells a null "bad" (no faulty entry) apart from a key that is
        // absent, which would also read as null.
        QVERIFY(listing.contains(QStringLiteral("bad")));
        QVERIFY(listing[QStringLiteral("bad")].isNull());
        const QJsonArray read = listing[QStringLiteral("entries")].toArray();
        QCOMPARE(read.size(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            const QJsonObject e = read[i].toObject();
            QCOMPARE(e[QStringLiteral("name")].toString(), entries[i].name);
            // The data is compared as hex because JSON cannot carry raw bytes.
            QCOMPARE(e[QStringLiteral("data")].toString().toLatin1(), entries[i].data.toHex());
            QCOMPARE(e[QStringLiteral("method")].toInt(), 0);
            QCOMPARE(e[QStringLiteral("time")].toArray(), (QJsonArray{1980, 1, 1, 0, 0, 0}));
            QVERIFY(e[QStringLiteral("utf8")].toBool());
        }

        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        // Without unzip the check rests on zipfile alone.
        if (unzip.isEmpty())
            return;
        QProcess test;
        // -t tests every entry and -q keeps it quiet; exit code 0 means all entries passed.
        test.start(unzip, {QStringLiteral("-tq"), path});
        QVERIFY(test.waitForFinished(30000));
        QCOMPARE(test.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestZipStored)
#include "tst_zipstored.moc"
