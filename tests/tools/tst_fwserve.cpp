#include "awaittask.h"
#include "fileserver.h"
#include "firmwareserver.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// The local firmware server: its folder in the server's layout, the list it makes
// from the images, and nothing served from outside the folder.
class TestFwServe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid() && m_outside.isValid());
        const QDir root(m_root.path());
        root.mkpath("VG-100");
        root.mkpath("VG-200");
        writeFile(root.filePath("VG-100/1.2.0.fwud"), QByteArray(4000, 'a'));
        writeFile(root.filePath("VG-100/1.10.fwud"), QByteArray(5000, 'b'));
        writeFile(root.filePath("VG-100/notes.txt"), "not an image");
        writeFile(root.filePath("VG-200/manifest.json"), "{\"device\":\"VG-200\",\"versions\":[]}");
        writeFile(m_outside.filePath("secret"), "secret");
        writeFile(m_outside.filePath("9.9.fwud"), "outside");
        QVERIFY(QFile::link(m_outside.filePath("9.9.fwud"), root.filePath("VG-100/9.9.fwud")));
        QVERIFY(QFile::link(m_outside.path(), root.filePath("out")));
        QVERIFY(m_server.listen(0));
    }

    void requests_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("status");
        QTest::newRow("listed manifest") << QByteArray("GET /VG-200/manifest.json HTTP/1.1") << 200;
        QTest::newRow("made manifest") << QByteArray("GET /VG-100/manifest.json HTTP/1.1") << 200;
        QTest::newRow("image") << QByteArray("GET /VG-100/1.10.fwud?x=1 HTTP/1.1") << 200;
        QTest::newRow("model without images") << QByteArray("GET /VG-300/manifest.json HTTP/1.1") << 404;
        QTest::newRow("folder") << QByteArray("GET /VG-100/ HTTP/1.1") << 404;
        QTest::newRow("dot-dot") << QByteArray("GET /VG-100/../../secret HTTP/1.1") << 404;
        QTest::newRow("encoded dot-dot") << QByteArray("GET /%2e%2e/%2E%2E/secret HTTP/1.1") << 404;
        QTest::newRow("absolute in the path") << QByteArray("GET //etc/passwd HTTP/1.1") << 404;
        QTest::newRow("link to a file outside") << QByteArray("GET /VG-100/9.9.fwud HTTP/1.1") << 404;
        QTest::newRow("link to a folder outside") << QByteArray("GET /out/secret HTTP/1.1") << 404;
        QTest::newRow("list under a linked folder") << QByteArray("GET /out/manifest.json HTTP/1.1") << 404;
        QTest::newRow("not GET") << QByteArray("PUT /VG-100/1.10.fwud HTTP/1.1") << 405;
        QTest::newRow("not a path") << QByteArray("GET VG-100 HTTP/1.1") << 400;
    }

    void requests()
    {
        QFETCH(QByteArray, line);
        const FileServer::Answer answer = m_server.answer(line);
        QTEST(answer.status, "status");
        QVERIFY(!answer.body.contains("secret") && !answer.body.contains("outside"));
    }

    // The client takes the made list and an image from it over loopback HTTP.
    void clientReadsTheMadeList()
    {
        QNetworkAccessManager network;
        qint64 now = 0;
        FirmwareServer client(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.port())), nullptr, network,
                              [&now] { return now; });
        awaitTask(client.check(QStringLiteral("VG-100"), false));
        const std::optional<FirmwareServer::Entry> entry = client.current(QStringLiteral("VG-100"));
        QVERIFY2(entry && entry->manifest, qPrintable(entry ? entry->errorKind + " " + entry->errorDetail : QString()));
        QCOMPARE(entry->manifest->versions.size(), 2);
        const FirmwareVersion newest = entry->manifest->versions.first();
        QCOMPARE(newest.version, "1.10");
        QCOMPARE(awaitTask(client.downloadImage(newest, [](qint64, qint64) {})), QByteArray(5000, 'b'));
    }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_outside;
    FileServer m_server{m_root.path()};
};

QTEST_GUILESS_MAIN(TestFwServe)
#include "tst_fwserve.moc"
