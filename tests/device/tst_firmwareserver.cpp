// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "firmwareserver.h"
#include "fwservererror.h"
#include "keyvaluestore.h"
#include "localization.h"
#include "peakmemory.h"
#include "taskoutcome.h"
#include "virtualclock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kModel = QStringLiteral("VG-100");

// A certificate for 127.0.0.1 made for this run, trusted only by the clients given its configuration.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    static TestCertificate make(const QString &dir)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("/usr/bin/openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir + "/key.pem",
                       "-out", dir + "/cert.pem"});
        if (!openssl.waitForFinished() || openssl.exitCode() != 0)
            qFatal("openssl: %s", openssl.readAllStandardError().constData());
        QFile cert(dir + "/cert.pem");
        QFile key(dir + "/key.pem");
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        // The key is read as EC because openssl was asked for an EC key.
        return {QSslCertificate(cert.readAll()), QSslKey(key.readAll(), QSsl::Ec)};
    }
};

// How the server sends an answer.
enum class Flow {
    Whole,   // status, headers, the body
    Raw,     // the body alone, with no HTTP around it
    Drip,    // status, headers, then the body a byte at a time, one every 20 ms
};

// What the server answers for a path: the status and body, and optionally other
// headers and a body longer than it sends (the connection then stays open).
struct Answer
{
    int status = 200;
    QByteArray body;
    QByteArray headers;
    // For example, a 1000-byte body announced as 5000 leaves the client waiting for 4000 bytes
    // that never come. Under Flow::Whole, the connection is also left open.
    qint64 announced = -1; // Content-Length when it differs from the body's
    Flow flow = Flow::Whole;
};

// An HTTPS server on loopback with canned answers, counting the requests per path.
class TestServer : public QObject
{
public:
    // The server listens on a port the system picks. Each connection waiting at the signal is
    // handed to serve().
    explicit TestServer(const TestCertificate &tls)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(tls.certificate);
        configuration.setPrivateKey(tls.key);
        m_server.setSslConfiguration(configuration);
        // One signal can stand for several queued connections, so the queue is drained until it is
        // empty.
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    // Includes the actual port, so every test function talks to its own server instance.
    QUrl base() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/fw").arg(m_server.serverPort())); }
    // Keys are the request paths as they appear in the request line. For example,
    // "VG-100/manifest.json" is stored as "/fw/VG-100/manifest.json".
    void answer(const QString &path, const Answer &answer) { m_answers.insert("/fw/" + path.toUtf8(), answer); }
    int requests(const QString &path) const { return m_requests.value("/fw/" + path.toUtf8()); }
    qint64 bytesDripped() const { return m_dripped; }

private:
    // Reads only the request line and answers as soon as it is complete. The second word is the
    // path: "GET /fw/img/2.0.fwud HTTP/1.1" gives "/fw/img/2.0.fwud". Each answered request counts
    // once for its path. A path with no registered answer gets a 404 with the body "missing". The
    // socket deletes itself once the client disconnects.
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray path = socket->readLine().split(' ').value(1);
            ++m_requests[path];
            send(socket, m_answers.value(path, Answer{404, "missing", {}, -1}));
        });
    }

    void send(QTcpSocket *socket, const Answer &answer)
    {
        // The reason phrase is a fixed placeholder. Only the status code matters to the client.
        const QByteArray status = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
        const qint64 length = answer.announced >= 0 ? answer.announced : answer.body.size();
        switch (answer.flow) {
        case Flow::Whole:
            socket->write(status + "Content-Length: " + QByteArray::number(length) + "\r\n" + answer.headers + "\r\n"
                          + answer.body);
            // The connection is closed only when the whole announced body has been written.
            // disconnectFromHost first flushes pending writes. An announced length longer than the
            // body keeps the client waiting instead.
            if (length == answer.body.size())
                socket->disconnectFromHost();
            return;
        case Flow::Raw:
            // No status line or headers at all, so the client gets bytes that are not an HTTP
            // reply.
            socket->write(answer.body);
            socket->disconnectFromHost();
            return;
        case Flow::Drip:
            socket->write(status + "Content-Length: " + QByteArray::number(length) + "\r\n" + answer.headers + "\r\n");
            drip(socket, answer.body);
            return;
        }
    }

    // The timer is a child of the socket, so it stops and is deleted with it. Each tick sends one
    // byte, and the modulo wraps the index, so the body repeats without end. With an 11-byte body,
    // the twelfth tick sends byte 0 again. The count in m_dripped is shared by all sockets.
    void drip(QTcpSocket *socket, const QByteArray &body)
    {
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, body] {
            socket->write(body.mid(m_dripped++ % body.size(), 1));
        });
        timer->start(20);
    }

    QSslServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QByteArray, int> m_requests;
    // Lets a test see, in real time, that the body has started to arrive.
    qint64 m_dripped = 0;
};

// A plain HTTP server on a thread of its own that answers one request with an
// endless chunked body, as fast as the client takes it, as a remote server would:
// without waiting for the test's event loop. It starts once released, when the
// client has set its request up.
class FloodServer
{
public:
    // Binds to loopback with port 0 so the kernel picks a free port, then getsockname reads back
    // which one. The thread starts at once but waits for release() before it accepts.
    FloodServer()
        : m_listener(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || listen(m_listener, 1) != 0
            || getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("FloodServer: cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { flood(); });
    }

    // The release comes first so the thread is not left blocked on the promise. The listener is
    // closed only after join, once the thread no longer uses it.
    ~FloodServer()
    {
        release();
        shutdown(m_listener, SHUT_RDWR); // ends a waiting accept()
        m_thread.join();
        close(m_listener);
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }

    // The exchange makes later calls do nothing. A second set_value on the promise would throw
    // std::future_error.
    void release()
    {
        if (!std::exchange(m_released, true))
            m_go.set_value();
    }

private:
    // Accepts one client and reads once, taking the request to fit in 4096 bytes. It then sends
    // chunked headers and an endless run of chunks of 0x10000 spaces; the chunk-size line "10000"
    // is that length in hex. The loop ends only when a send fails, which means the client has
    // closed.
    void flood()
    {
        m_go.get_future().wait();
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        char request[4096];
        if (recv(client, request, sizeof request, 0) > 0 && sendAll(client, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) {
            const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
            while (sendAll(client, chunk)) {
            }
        }
        close(client);
    }

    // False once the client is gone.
    static bool sendAll(int socket, const QByteArray &bytes)
    {
        // send may write only part of the buffer, so the loop resumes after what was written.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the test process.
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t written = send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            sent += written;
        }
        return true;
    }

    int m_listener;
    quint16 m_port = 0;
    std::promise<void> m_go;
    bool m_released = false;
    std::thread m_thread;
};

// Builds a version list shaped like the server's: a JSON object with the device and its versions.
QByteArray manifestBody(const QString &device, const QJsonArray &versions)
{
    return QJsonDocument(QJsonObject{{"device", device}, {"versions", versions}}).toJson();
}

// The listed size is passed apart from the image so a test can list a size the image does not
// have. The digest is the hex SHA-256 of `image`. The relative url is resolved against the list's
// own address: for a list at /fw/manifest.json, "img/2.0.fwud" becomes /fw/img/2.0.fwud, which
// answer("img/2.0.fwud") serves.
QJsonObject versionEntry(const QString &version, qint64 size, const QByteArray &image)
{
    return {{"version", version},
            {"url", "img/" + version + ".fwud"},
            {"size", double(size)},
            {"sha256", QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex())}};
}

// A body of zeros that deflates to `size` bytes from a few thousand.
QByteArray deflateBomb(qint64 size)
{
    // qCompress puts a 4-byte length before a zlib stream. What is left is the zlib stream that
    // HTTP's deflate coding carries. Zeros compress very well, so 64 MiB packs into a small
    // fraction of that.
    return qCompress(QByteArray(size, '\0'), 9).mid(4); // without qCompress's length prefix
}

// "kind" or "kind:detail" of what `task` throws, empty when it does not.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    // Runs the task to its end. For example, kind "size" with detail "200002" gives "size:200002".
    // Exceptions of other types are not caught and pass through to the test.
    try {
        awaitTask(std::move(task));
    } catch (const FwServerError &error) {
        return error.kind() + (error.detail().isEmpty() ? QString() : ":" + error.detail());
    }
    return {};
}

} // namespace

// Needed so Answer can be a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(Answer)

// The firmware server client against a real HTTPS server on loopback, in PC time
// that only the test moves.
class TestFirmwareServer : public QObject
{
    Q_OBJECT

private slots:
    // One certificate serves the whole run. The English locale makes the error texts match the
    // strings in the data rows.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tls = TestCertificate::make(m_dir.path());
        QVERIFY(!m_tls.certificate.isNull() && !m_tls.key.isNull());
        setLocale(QStringLiteral("en"));
    }

    // Runs before every test function and every data row. It gives each a fresh server on a new
    // port and a fresh client. The store file is named after the test function. Every client reads
    // time through m_now, so time moves only when a test changes it.
    void init()
    {
        m_server = std::make_unique<TestServer>(m_tls);
        m_store = std::make_unique<KeyValueStore>(m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + ".ini"));
        m_now = 1'800'000'000'000;
        m_client = makeClient(m_server->base());
        // A read after the transfer was stopped.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
    }

    // The versions are listed as 1.9 then 1.10, yet the first one expected is 1.10. The client
    // must order versions numerically, newest first, not as strings. The image url is resolved
    // against the list's address, /fw/VG-100/manifest.json, which gives /fw/VG-100/img/1.10.fwud.
    // The entry's time is the clock value at fetch.
    void goodList()
    {
        const QByteArray image(300, 'x');
        m_server->answer("VG-100/manifest.json",
                         {200, manifestBody(kModel, {versionEntry("1.9", 300, image), versionEntry("1.10", 300, image)}), {}, -1});
        awaitTask(m_client->check(kModel, false));
        const std::optional<FirmwareServer::Entry> entry = m_client->current(kModel);
        QVERIFY(entry && entry->manifest);
        QCOMPARE(entry->at, m_now);
        QCOMPARE(entry->manifest->versions.first().version, "1.10");
        QCOMPARE(entry->manifest->versions.first().url, m_server->base().resolved(QUrl("fw/VG-100/img/1.10.fwud")));
        QVERIFY(!m_client->loading());
        // The cache outlives the program.
        QCOMPARE(makeClient(m_server->base())->entries(), m_client->entries());
    }

    // Each row gives what the server sends, the expected kind and detail joined as failureOf joins
    // them, and the English text shown for it.
    void failedCheck_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        const QByteArray good = manifestBody(kModel, {versionEntry("1.0", 1, "x")});
        QTest::newRow("404") << Answer{404, "no", {}, -1} << "not_found" << "There are no updates on the server for VG-100.";
        QTest::newRow("500") << Answer{500, "oops", {}, -1} << "http:500" << "The firmware server returned error 500.";
        QTest::newRow("bad JSON") << Answer{200, "{\"device\":", {}, -1} << "bad_manifest"
                                  << "The version list on the server is damaged.";
        QTest::newRow("wrong device") << Answer{200, manifestBody("VG-200", {versionEntry("1.0", 1, "x")}), {}, -1}
                                      << "wrong_device:VG-200" << "The list on the server is for another model (VG-200).";
        QTest::newRow("redirect to http") << Answer{302, {}, "Location: http://127.0.0.1:1/fw/VG-100/manifest.json\r\n", -1}
                                          << "insecure_redirect:http://127.0.0.1:1/fw/VG-100/manifest.json"
                                          << "The firmware server redirected to an address that is not allowed "
                                             "(http://127.0.0.1:1/fw/VG-100/manifest.json).";
        QTest::newRow("redirect loop") << Answer{302, {}, "Location: /fw/VG-100/manifest.json\r\n", -1} << "redirect_loop"
                                       << "The firmware server redirects in a loop.";
        // The JSON at the front is valid. Only the padding after it pushes the body past the cap.
        QTest::newRow("list too long") << Answer{200, good + QByteArray(FirmwareServer::kMaxManifestBytes, ' '), {}, -1}
                                       << "manifest_too_large"
                                       << "The version list on the server is larger than 1 MiB and was not read.";
        // Nothing is unpacked: the packed bytes are no list.
        QTest::newRow("deflate bomb") << Answer{200, deflateBomb(64 << 20), "Content-Encoding: deflate\r\n", -1}
                                      << "bad_manifest" << "The version list on the server is damaged.";
        const QString unreadable = QStringLiteral("The firmware server's answer was cut off or cannot be read.");
        // The expected text for a malformed reply is the same for both rows.
        QTest::newRow("not HTTP") << Answer{200, QByteArray("SSH-2.0-OpenSSH_9.2\r\n\0\x01\x02\xff", 25), {}, -1, Flow::Raw}
                                  << "bad_reply" << unreadable;
        QTest::newRow("garbled status line") << Answer{200, "HTTP/1.1 2x0 ?\r\nContent-Length: -5\r\n\r\n{}", {}, -1, Flow::Raw}
                                             << "bad_reply" << unreadable;
    }

    // Whatever the server sends, the answer ends with its own text, and the client
    // holds no more of it than the list's cap.
    void failedCheck()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, kind);
        m_server->answer("VG-100/manifest.json", answer);
        // Holding the 64 MiB bomb unpacked, or the whole over-long list, would break this bound.
        QCOMPARE_LT(peakMemoryGrowth([this] { awaitTask(m_client->check(kModel, false)); }), 32 << 20);
        const std::optional<FirmwareServer::Entry> entry = m_client->current(kModel);
        QVERIFY(entry && !entry->manifest);
        // Joins kind and detail the same way failureOf does, so the rows share one format.
        QCOMPARE(entry->errorKind + (entry->errorDetail.isEmpty() ? QString() : ":" + entry->errorDetail), kind);
        QTEST(fwServerErrorText(entry->errorKind, entry->errorDetail, kModel), "text");
    }

    // A body that drips never ends by itself (each byte restarts the transfer
    // timeout): the fetch's deadline, in virtual time, ends it.
    void drippingListTimesOut()
    {
        // The Content-Length is 1 MiB while the body is 11 bytes repeated a byte at a time, so the
        // transfer can never finish on its own.
        m_server->answer("VG-100/manifest.json", {200, "{\"device\": ", {}, 1 << 20, Flow::Drip});
        VirtualClock clock;
        m_client->setClock(clock);
        TaskOutcome<void> outcome;
        auto watching = outcome.watch(m_client->check(kModel, false));
        // Waits in real time for the body to start flowing, so the deadline tested is the one that
        // runs during a live transfer.
        QTRY_VERIFY(m_server->bytesDripped() >= 3);
        // One millisecond short of the deadline the check is still pending. The final millisecond
        // must end it, and QTRY_VERIFY runs the event loop until the outcome arrives.
        clock.advance(FirmwareServer::kFetchDeadlineMs - 1);
        QVERIFY(!outcome.done);
        clock.advance(1);
        QTRY_VERIFY(outcome.done);
        QCOMPARE(m_client->current(kModel)->errorKind, "timeout");
    }

    void unreachable_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("certificate not trusted") << false;
        QTest::newRow("nothing listening") << true;
    }

    // Untrusted: the real server is used, but the client trusts no certificate authority, so the
    // TLS handshake fails. Trusted: the port comes from a listener that is closed again before the
    // request. Both cases must come out as "offline" with a detail.
    void unreachable()
    {
        QFETCH(bool, trusted);
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const QUrl base = trusted ? QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(closed.serverPort())) : m_server->base();
        closed.close();
        const auto client = makeClient(base, trusted);
        awaitTask(client->check(kModel, false));
        QCOMPARE(client->current(kModel)->errorKind, "offline");
        QVERIFY(!client->current(kModel)->errorDetail.isEmpty());
    }

    // A good list counts for an hour, a failure for a minute; Check goes to the server at once.
    void cacheAges_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("maxAge");
        QTest::newRow("good") << 200 << FirmwareServer::kGoodAgeMs;
        QTest::newRow("failed") << 500 << FirmwareServer::kFailedAgeMs;
    }

    // Trace: the first check fetches (1 request). At maxAge−1 ms later the entry is still fresh
    // (1). A new client on the same store also uses it (1). A forced check fetches (2) and
    // restamps the entry. Exactly maxAge after that, the entry is stale and is fetched again (3).
    // A failed answer is cached too, only for a shorter time.
    void cacheAges()
    {
        QFETCH(int, status);
        QFETCH(qint64, maxAge);
        m_server->answer("VG-100/manifest.json", {status, manifestBody(kModel, {versionEntry("1.0", 1, "x")}), {}, -1});
        const auto requests = [this] { return m_server->requests("VG-100/manifest.json"); };
        awaitTask(m_client->check(kModel, false));
        m_now += maxAge - 1;
        awaitTask(m_client->check(kModel, false));
        QCOMPARE(requests(), 1);
        // A restart reads the same entry.
        m_client = makeClient(m_server->base());
        awaitTask(m_client->check(kModel, false));
        QCOMPARE(requests(), 1);
        awaitTask(m_client->check(kModel, true));
        QCOMPARE(requests(), 2);
        m_now += maxAge;
        awaitTask(m_client->check(kModel, false));
        QCOMPARE(requests(), 3);
    }

    // The first check is started but not awaited; loading() names the model while it is in flight.
    // The second, forced check must finish without a request of its own. The server sees one
    // request in all.
    void concurrentCheckDropped()
    {
        m_server->answer("VG-100/manifest.json", {200, manifestBody(kModel, {versionEntry("1.0", 1, "x")}), {}, -1});
        QCoro::Task<> first = m_client->check(kModel, true);
        QCOMPARE(m_client->loading(), kModel);
        awaitTask(m_client->check(kModel, true));
        awaitTask(std::move(first));
        QCOMPARE(m_server->requests("VG-100/manifest.json"), 1);
    }

    // The mirror's base is /mirror/, so its client must not reuse the entry cached for /fw. Its
    // own request is to a path the server does not know, which gives not_found.
    void otherBaseIgnored()
    {
        m_server->answer("VG-100/manifest.json", {200, manifestBody(kModel, {versionEntry("1.0", 1, "x")}), {}, -1});
        awaitTask(m_client->check(kModel, false));
        const auto mirror = makeClient(m_server->base().resolved(QUrl("mirror/")));
        QVERIFY(!mirror->current(kModel));
        awaitTask(mirror->check(kModel, false));
        QCOMPARE(mirror->current(kModel)->errorKind, "not_found");
        QCOMPARE(m_server->requests("VG-100/manifest.json"), 1);
    }

    void download_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        // 200003 bytes: the listed size and digest below refer to exactly these.
        const QByteArray image = QByteArray(200000, 'a') + "end";
        QTest::newRow("whole and intact") << image << "";
        // The digest would match the first `size` bytes: the size check comes first.
        QTest::newRow("one byte longer") << image + "!" << "size:> 200003";
        // The detail is the byte count actually received, one short of the listed 200003.
        QTest::newRow("one byte short") << image.chopped(1) << "size:200002";
        // The size matches and one byte differs, so only the digest check catches it.
        QTest::newRow("other content") << QByteArray(image).replace(0, 1, "b") << "sha256";
    }

    void download()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        const QByteArray image = QByteArray(200000, 'a') + "end";
        m_server->answer("img/2.0.fwud", {200, body, {}, -1});
        const FirmwareVersion version = listed(versionEntry("2.0", image.size(), image));
        QList<std::pair<qint64, qint64>> reports;
        // Progress comes as (received, listed size) pairs. After a full download, the last pair
        // must be (200003, 200003).
        auto task = m_client->downloadImage(version, [&](qint64 received, qint64 size) { reports.append({received, size}); });
        if (!failure.isEmpty()) {
            QCOMPARE(failureOf(std::move(task)), failure);
            return;
        }
        QCOMPARE(awaitTask(std::move(task)), image);
        QVERIFY(!reports.isEmpty());
        QCOMPARE(reports.last(), std::pair(qint64(image.size()), qint64(image.size())));
    }

    // A download from a hostile server ends with its own failure, holding little.
    void hostileDownload_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("failure");
        const QByteArray bomb = deflateBomb(64 << 20);
        QTest::newRow("deflate bomb") << Answer{200, bomb, "Content-Encoding: deflate\r\n", -1}
                                      << "size:" + QString::number(bomb.size());
        QTest::newRow("not HTTP") << Answer{200, "\x16\x03\x01 garbage\r\n\r\n", {}, -1, Flow::Raw} << "bad_reply";
    }

    void hostileDownload()
    {
        QFETCH(Answer, answer);
        m_server->answer("img/2.0.fwud", answer);
        const QByteArray image = QByteArray(200000, 'a') + "end";
        const FirmwareVersion version = listed(versionEntry("2.0", image.size(), image));
        // The failure is checked inside the measured call, so unpacking or buffering the bomb
        // would show up in the growth.
        QCOMPARE_LT(peakMemoryGrowth([&] { QTEST(failureOf(m_client->downloadImage(version, [](qint64, qint64) {})), "failure"); }),
                    32 << 20);
    }

    // A server that sends faster than the client takes fills no memory: the client
    // reads through a bounded buffer and stops at its cap.
    void floodHeldToTheCap_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("failure");
        QTest::newRow("list") << false << "manifest_too_large";
        // The image is listed at exactly the cap, so the flood runs past it. The detail shows the
        // limit passed, not a count received.
        QTest::newRow("image") << true << "size:> 1048576";
    }

    void floodHeldToTheCap()
    {
        QFETCH(bool, image);
        FloodServer flood;
        const auto client = makeClient(flood.base());
        QString failure;
        const qint64 growth = peakMemoryGrowth([&] {
            if (image) {
                // Only the url is swapped for the flood server's. The size is the cap and the
                // digest is irrelevant, since the size check stops the transfer first.
                FirmwareVersion version = listed(versionEntry("2.0", FirmwareServer::kMaxImageBytes, "x"));
                version.url = flood.base().resolved(QUrl("2.0.fwud"));
                auto download = client->downloadImage(version, [](qint64, qint64) {});
                // The server is released only after the request exists, so the data arrives as
                // soon as the client starts reading.
                flood.release();
                failure = failureOf(std::move(download));
            } else {
                auto check = client->check(kModel, true);
                flood.release();
                awaitTask(std::move(check));
                failure = client->current(kModel)->errorKind;
            }
        });
        QCOMPARE_LT(growth, 32 << 20);
        QTEST(failure, "failure");
    }

    // A listed image that the gauge could not take, or at an address that is not a
    // server's, is refused before anything is fetched.
    void refusedImages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("text");
        const QString allowedOnly = "; only https://, or http:// on this computer, is used.";
        QTest::newRow("local file") << "file:///etc/hostname" << qint64(7) << "bad_url:file:///etc/hostname"
                                    << "The version list points to an image at an address that is not allowed "
                                       "(file:///etc/hostname)" + allowedOnly;
        QTest::newRow("plain http elsewhere") << "http://fw.example/1.fwud" << qint64(7) << "bad_url:http://fw.example/1.fwud"
                                              << "The version list points to an image at an address that is not allowed "
                                                 "(http://fw.example/1.fwud)" + allowedOnly;
        QTest::newRow("ftp") << "ftp://127.0.0.1/1.fwud" << qint64(7) << "bad_url:ftp://127.0.0.1/1.fwud"
                             << "The version list points to an image at an address that is not allowed "
                                "(ftp://127.0.0.1/1.fwud)" + allowedOnly;
        // 8 << 30 is 8589934592 bytes, which appears as the detail.
        QTest::newRow("8 GiB") << "img/huge.fwud" << (qint64(8) << 30) << "image_too_large:8589934592"
                               << "The image on the server (8589934592 bytes) is larger than the gauge's 1 MiB update "
                                  "area and was not downloaded.";
        QTest::newRow("one byte over the update area") << "img/huge.fwud" << FirmwareServer::kMaxImageBytes + 1
                                                       << "image_too_large:1048577"
                                                       << "The image on the server (1048577 bytes) is larger than the "
                                                          "gauge's 1 MiB update area and was not downloaded.";
    }

    void refusedImages()
    {
        QFETCH(QString, url);
        QFETCH(qint64, size);
        QFETCH(QString, failure);
        QJsonObject entry = versionEntry("2.0", size, "x");
        entry.insert("url", url);
        const FirmwareVersion version = listed(entry);
        QCOMPARE(failureOf(m_client->downloadImage(version, [](qint64, qint64) {})), failure);
        // Proves that the size rows were refused without a request. The other rows point at
        // addresses the test server never sees.
        QCOMPARE(m_server->requests("img/huge.fwud"), 0);
        const QString kind = failure.section(u':', 0, 0);
        QTEST(fwServerErrorText(kind, failure.mid(kind.size() + 1), kModel), "text");
    }

    void downloadFailures()
    {
        FirmwareVersion version;
        // No answer is registered for this path, so the test server replies 404, which the client
        // reports as not_found.
        version.url = m_server->base().resolved(QUrl("fw/img/missing.fwud"));
        version.size = 10;
        QCOMPARE(failureOf(m_client->downloadImage(version, [](qint64, qint64) {})), "not_found");
        m_server->answer("img/broken.fwud", {503, "busy", {}, -1});
        version.url = m_server->base().resolved(QUrl("fw/img/broken.fwud"));
        QCOMPARE(failureOf(m_client->downloadImage(version, [](qint64, qint64) {})), "http:503");
    }

    void cancelledDownloadSaysNothing()
    {
        // Announces 5000 bytes, sends 1000, and keeps the connection open, so the download is
        // still running when the first progress report arrives.
        m_server->answer("img/slow.fwud", {200, QByteArray(1000, 'x'), {}, 5000});
        FirmwareVersion version;
        version.url = m_server->base().resolved(QUrl("fw/img/slow.fwud"));
        version.size = 5000;
        // Cancelling from inside the progress callback ends the download with no value, and
        // without the exception a failure would throw.
        QCOMPARE(awaitTask(m_client->downloadImage(version, [this](qint64, qint64) { m_client->cancelDownload(); })),
                 std::nullopt);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://fw.example/base/" << true;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/" << true;
        QTest::newRow("http localhost") << "http://localhost:8080/" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8080/" << true;
        QTest::newRow("http elsewhere") << "http://fw.example/" << false;
        QTest::newRow("http loopback-like name") << "http://127.0.0.1.fw.example/" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/" << false;
        QTest::newRow("no host") << "https:///fw" << false;
        QTest::newRow("relative") << "fw/" << false;
    }

    void addresses()
    {
        QFETCH(QString, text);
        QTEST(FirmwareServer::parseAddress(text).has_value(), "accepted");
    }

    // Order of precedence: an explicit option wins. Otherwise an https address in the store is
    // used. A plain http address in the store for a remote host is ignored and the built-in https
    // address is used instead.
    void configuredAddress()
    {
        const QUrl option(QStringLiteral("http://127.0.0.1:9/"));
        QCOMPARE(FirmwareServer::configuredAddress(m_store.get(), option), option);
        const QUrl builtIn = FirmwareServer::configuredAddress(m_store.get(), std::nullopt);
        QCOMPARE(builtIn.scheme(), "https");
        m_store->write(FirmwareServer::kAddressKey, QStringLiteral("https://mirror.example/fw/"));
        QCOMPARE(FirmwareServer::configuredAddress(m_store.get(), std::nullopt), QUrl("https://mirror.example/fw/"));
        m_store->write(FirmwareServer::kAddressKey, QStringLiteral("http://mirror.example/fw/"));
        QCOMPARE(FirmwareServer::configuredAddress(m_store.get(), std::nullopt), builtIn);
    }

private:
    // The version of `entry` as the server's list gives it.
    FirmwareVersion listed(const QJsonObject &entry) const
    {
        return parseManifest(QJsonObject{{"device", kModel}, {"versions", QJsonArray{entry}}}, kModel,
                             m_server->base().resolved(QUrl("fw/manifest.json")))
            .versions.first();
    }

    // Every client shares the test's store, network manager and clock. Trusted clients accept only
    // this run's certificate as an authority. Untrusted ones get an empty authority list, so no
    // server certificate verifies.
    std::unique_ptr<FirmwareServer> makeClient(const QUrl &base, bool trusted = true)
    {
        auto client = std::make_unique<FirmwareServer>(base, m_store.get(), m_network, [this] { return m_now; });
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(trusted ? QList<QSslCertificate>{m_tls.certificate} : QList<QSslCertificate>{});
        client->setSslConfiguration(configuration);
        return client;
    }

    // Members are destroyed in reverse order, so the client goes before the store and network
    // manager it holds, and the directory holding their files goes last.
    QTemporaryDir m_dir;
    TestCertificate m_tls;
    QNetworkAccessManager m_network;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<KeyValueStore> m_store;
    std::unique_ptr<FirmwareServer> m_client;
    qint64 m_now = 0;
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFirmwareServer)
#include "tst_firmwareserver.moc"
