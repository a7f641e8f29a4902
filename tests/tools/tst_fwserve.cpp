// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "fileserver.h"
#include "firmwareserver.h"
#include "peakmemory.h"
#include "virtualclock.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

namespace {

// A failed open records a test failure and returns from this helper without writing; the calling
// test function keeps running after that.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing or unreadable path yields an empty array, so requests() treats it as a body holding
// neither forbidden word.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The result of waitForConnected is not checked here. A socket that failed to connect shows up
// later as an empty read or as the wrong state.
std::unique_ptr<QTcpSocket> connectedClient(quint16 port)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, port);
    client->waitForConnected();
    return client;
}

// What `client` receives until the server closes, the server running meanwhile.
QByteArray readToEnd(QTcpSocket &client)
{
    // Bytes that arrived before the loop starts will not raise readyRead again, so they are taken
    // first.
    QByteArray received = client.readAll();
    QEventLoop loop;
    QObject::connect(&client, &QTcpSocket::readyRead, &loop, [&] { received += client.readAll(); });
    QObject::connect(&client, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    // The ten-second cap stops the loop even if the server never closes. The caller then gets
    // whatever had arrived by then.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // If the peer has already closed, disconnected will not fire again. Running the loop anyway
    // would sit out the full ten seconds.
    if (client.state() == QAbstractSocket::ConnectedState)
        loop.exec();
    // This picks up bytes buffered between the last readyRead and the disconnect.
    return received + client.readAll();
}

// Everything the server sends for `request`.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    // The owning pointer keeps the socket alive through readToEnd and closes it when exchange
    // returns.
    const std::unique_ptr<QTcpSocket> client = connectedClient(port);
    client->write(request);
    return readToEnd(*client);
}

} // namespace

// The local firmware server: its folder in the server's layout, the list it makes
// from the images, and nothing served from outside the folder.
class TestFwServe : public QObject
{
    Q_OBJECT

private slots:
    // Builds a served root with two model folders, plus a separate folder outside the root whose
    // contents must never be served.
    void initTestCase()
    {
        QVERIFY(m_root.isValid() && m_outside.isValid());
        const QDir root(m_root.path());
        root.mkpath("VG-100");
        root.mkpath("VG-200");
        // Versions 1.2.0 and 1.10 differ between string order and numeric order.
        // clientReadsTheMadeList expects 1.10 first, so the made list must order them numerically.
        writeFile(root.filePath("VG-100/1.2.0.fwud"), QByteArray(4000, 'a'));
        writeFile(root.filePath("VG-100/1.10.fwud"), QByteArray(5000, 'b'));
        // A non-.fwud file that must stay out of the made list.
        writeFile(root.filePath("VG-100/notes.txt"), "not an image");
        // VG-200 has its own manifest, which must be served as written rather than made from
        // images.
        writeFile(root.filePath("VG-200/manifest.json"), "{\"device\":\"VG-200\",\"versions\":[]}");
        // The words "secret" and "outside" are what requests() scans every answer body for.
        writeFile(m_outside.filePath("secret"), "secret");
        writeFile(m_outside.filePath("9.9.fwud"), "outside");
        // A link inside a model folder pointing at an image outside the root. It must be neither
        // served nor listed: clientReadsTheMadeList counts exactly 2 versions, not 3.
        QVERIFY(QFile::link(m_outside.filePath("9.9.fwud"), root.filePath("VG-100/9.9.fwud")));
        // A link to the whole outside folder, used by the "out/..." rows.
        QVERIFY(QFile::link(m_outside.path(), root.filePath("out")));
        // Port 0 lets the system pick a free port, which later tests read back through port().
        QVERIFY(m_server.listen(0));
    }

    void requests_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("status");
        QTest::newRow("listed manifest") << QByteArray("GET /VG-200/manifest.json HTTP/1.1") << 200;
        QTest::newRow("made manifest") << QByteArray("GET /VG-100/manifest.json HTTP/1.1") << 200;
        // The query string must be ignored when mapping the path to a file.
        QTest::newRow("image") << QByteArray("GET /VG-100/1.10.fwud?x=1 HTTP/1.1") << 200;
        QTest::newRow("model without images") << QByteArray("GET /VG-300/manifest.json HTTP/1.1") << 404;
        QTest::newRow("folder") << QByteArray("GET /VG-100/ HTTP/1.1") << 404;
        QTest::newRow("dot-dot") << QByteArray("GET /VG-100/../../secret HTTP/1.1") << 404;
        // Percent-encoded dots, in both letter cases, must be refused like plain "..".
        QTest::newRow("encoded dot-dot") << QByteArray("GET /%2e%2e/%2E%2E/secret HTTP/1.1") << 404;
        QTest::newRow("absolute in the path") << QByteArray("GET //etc/passwd HTTP/1.1") << 404;
        QTest::newRow("link to a file outside") << QByteArray("GET /VG-100/9.9.fwud HTTP/1.1") << 404;
        QTest::newRow("link to a folder outside") << QByteArray("GET /out/secret HTTP/1.1") << 404;
        QTest::newRow("list under a linked folder") << QByteArray("GET /out/manifest.json HTTP/1.1") << 404;
        QTest::newRow("HEAD") << QByteArray("HEAD /VG-100/1.10.fwud HTTP/1.1") << 200;
        QTest::newRow("not GET") << QByteArray("PUT /VG-100/1.10.fwud HTTP/1.1") << 405;
        QTest::newRow("not a path") << QByteArray("GET VG-100 HTTP/1.1") << 400;
    }

    // Calls answer() directly, without sockets, so only the status and the chosen body are checked
    // here.
    void requests()
    {
        QFETCH(QByteArray, line);
        const FileServer::Answer answer = m_server.answer(line);
        QTEST(answer.status, "status");
        // An answer names either a file to stream or an in-memory body. The file is read when its
        // path is set.
        const QByteArray body = answer.file.isEmpty() ? answer.body : readFile(answer.file);
        QVERIFY(!body.contains("secret") && !body.contains("outside"));
    }

    // Over the wire: HEAD tells the length without the body; a refused method names
    // the ones allowed.
    void wireAnswers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        // Same 5000 'b' bytes that initTestCase wrote to VG-100/1.10.fwud.
        const QByteArray image(5000, 'b');
        QTest::newRow("GET") << QByteArray("GET /VG-100/1.10.fwud HTTP/1.1\r\n\r\n")
                             << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n") << image;
        QTest::newRow("HEAD") << QByteArray("HEAD /VG-100/1.10.fwud HTTP/1.1\r\n\r\n")
                              << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n") << QByteArray();
        // Content-Length 17 is the length of "GET or HEAD only\n": 16 characters plus the newline.
        QTest::newRow("DELETE") << QByteArray("DELETE /VG-100/1.10.fwud HTTP/1.1\r\n\r\n")
                                << QByteArray("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 17\r\nAllow: GET, HEAD\r\n")
                                << QByteArray("GET or HEAD only\n");
    }

    void wireAnswers()
    {
        QFETCH(QByteArray, request);
        const QByteArray received = exchange(m_server.port(), request);
        // The blank line ends the header. Being above 0 proves that some head came before it.
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        QVERIFY(headEnd > 0);
        // Only the text before Cache-Control is compared. Headers up to it must match byte for
        // byte, while Cache-Control and anything after it go unchecked.
        QTEST(received.left(received.indexOf("Cache-Control")), "head");
        // Everything after the blank line is the body. HEAD must send none even though its
        // Content-Length is 5000.
        QTEST(received.mid(headEnd + 4), "body");
    }

    // Slow readers of a large file hold the server to a piece each, not to the file;
    // the file still arrives whole.
    void largeFileStreamedToSlowReaders()
    {
        // 64 MiB, that is 67108864 bytes.
        constexpr qint64 size = 64 << 20;
        const QDir root(m_root.path());
        root.mkpath("large");
        QFile large(root.filePath("large/image.bin"));
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(size)); // sparse: zeros without disk
        large.close();
        std::vector<std::unique_ptr<QTcpSocket>> readers;
        // Memory growth is measured only while the five requests are made and each reader gets its
        // first bytes.
        const qint64 growth = peakMemoryGrowth([&] {
            for (int i = 0; i < 5; ++i) {
                readers.push_back(connectedClient(m_server.port()));
                // A 4096-byte read buffer stops the client from draining the socket. The socket
                // buffers fill and the server has to hold back the rest.
                readers.back()->setReadBufferSize(4096);
                readers.back()->write("GET /large/image.bin HTTP/1.1\r\n\r\n");
            }
            // Waits until every reader has received something, proving that all five are being
            // served at once.
            for (const auto &reader : readers)
                QTRY_VERIFY(reader->bytesAvailable() > 0);
        });
        // If each reader were sent the whole file at once, that would be 5 × 64 MiB = 320 MiB.
        // Even one whole copy (64 MiB) would exceed this 32 MiB limit.
        QCOMPARE_LT(growth, 32 << 20);
        QTcpSocket &reader = *readers.front();
        // Zero lifts the buffer limit so readToEnd can drain the rest of the file.
        reader.setReadBufferSize(0);
        const QByteArray received = readToEnd(reader);
        QVERIFY(received.startsWith("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n"));
        // Counts bytes after the blank line, which must equal the full 67108864.
        QCOMPARE(received.size() - (received.indexOf("\r\n\r\n") + 4), size);
    }

    // A client that sends half a request and then nothing is dropped after the idle
    // timeout (virtual time), not before.
    void quietClientDropped()
    {
        // The server's idle timer runs on this clock, so time only moves when the test advances
        // it.
        VirtualClock clock;
        FileServer server(m_root.path(), clock);
        QVERIFY(server.listen(0));
        const std::unique_ptr<QTcpSocket> client = connectedClient(server.port());
        // No line end, so the request stays incomplete.
        client->write("GET /VG-100/1.10.fw");
        QVERIFY(client->waitForBytesWritten());
        // Waits until the server has armed its idle timer. Advancing the clock before that would
        // move time with nothing pending.
        QTRY_VERIFY(clock.hasTimers());
        // One millisecond short of the timeout, the client must still be connected.
        clock.advance(FileServer::kIdleTimeoutMs - 1);
        QCOMPARE(client->state(), QAbstractSocket::ConnectedState);
        // The last millisecond reaches the timeout exactly. QTRY is used because the close reaches
        // the client through the event loop.
        clock.advance(1);
        QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
    }

    // The client takes the made list and an image from it over loopback HTTP.
    void clientReadsTheMadeList()
    {
        QNetworkAccessManager network;
        // The client's time source always returns this fixed value.
        qint64 now = 0;
        FirmwareServer client(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.port())), nullptr, network,
                              [&now] { return now; });
        awaitTask(client.check(QStringLiteral("VG-100"), false));
        const std::optional<FirmwareServer::Entry> entry = client.current(QStringLiteral("VG-100"));
        // On failure, the message shows the entry's error kind and detail.
        QVERIFY2(entry && entry->manifest, qPrintable(entry ? entry->errorKind + " " + entry->errorDetail : QString()));
        // Two versions: 1.2.0 and 1.10. notes.txt and the linked 9.9.fwud are left out.
        QCOMPARE(entry->manifest->versions.size(), 2);
        const FirmwareVersion newest = entry->manifest->versions.first();
        // Newest first, by numeric order: 10 > 2 even though "1.10" sorts before "1.2.0" as text.
        QCOMPARE(newest.version, "1.10");
        QCOMPARE(awaitTask(client.downloadImage(newest, [](qint64, qint64) {})), QByteArray(5000, 'b'));
    }

private:
    // Members are initialised in declaration order, so both temporary folders exist before
    // m_server reads m_root.path().
    QTemporaryDir m_root;
    QTemporaryDir m_outside;
    FileServer m_server{m_root.path()};
};

// There is no GUI, but a core application and its event loop are still created, which the sockets
// and QTRY macros need.
QTEST_GUILESS_MAIN(TestFwServe)
#include "tst_fwserve.moc"
