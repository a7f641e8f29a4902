#include "awaittask.h"
#include "firmwareserver.h"
#include "fwservererror.h"
#include "keyvaluestore.h"
#include "localization.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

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
        return {QSslCertificate(cert.readAll()), QSslKey(key.readAll(), QSsl::Ec)};
    }
};

// What the server answers for a path: the status and body, and optionally other
// headers and a body longer than it sends (the connection then stays open).
struct Answer
{
    int status = 200;
    QByteArray body;
    QByteArray headers;
    qint64 announced = -1; // Content-Length when it differs from the body's
};

// An HTTPS server on loopback with canned answers, counting the requests per path.
class TestServer : public QObject
{
public:
    explicit TestServer(const TestCertificate &tls)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(tls.certificate);
        configuration.setPrivateKey(tls.key);
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QUrl base() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/fw").arg(m_server.serverPort())); }
    void answer(const QString &path, const Answer &answer) { m_answers.insert("/fw/" + path.toUtf8(), answer); }
    int requests(const QString &path) const { return m_requests.value("/fw/" + path.toUtf8()); }

private:
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray path = socket->readLine().split(' ').value(1);
            ++m_requests[path];
            const Answer answer = m_answers.value(path, Answer{404, "missing", {}, -1});
            const qint64 length = answer.announced >= 0 ? answer.announced : answer.body.size();
            socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: "
                          + QByteArray::number(length) + "\r\n" + answer.headers + "\r\n" + answer.body);
            if (length == answer.body.size())
                socket->disconnectFromHost();
        });
    }

    QSslServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QByteArray, int> m_requests;
};

QByteArray manifestBody(const QString &device, const QJsonArray &versions)
{
    return QJsonDocument(QJsonObject{{"device", device}, {"versions", versions}}).toJson();
}

QJsonObject versionEntry(const QString &version, qint64 size, const QByteArray &image)
{
    return {{"version", version},
            {"url", "img/" + version + ".fwud"},
            {"size", double(size)},
            {"sha256", QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex())}};
}

// "kind" or "kind:detail" of what `task` throws, empty when it does not.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const FwServerError &error) {
        return error.kind() + (error.detail().isEmpty() ? QString() : ":" + error.detail());
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Answer)

// The firmware server client against a real HTTPS server on loopback, in PC time
// that only the test moves.
class TestFirmwareServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tls = TestCertificate::make(m_dir.path());
        QVERIFY(!m_tls.certificate.isNull() && !m_tls.key.isNull());
        setLocale(QStringLiteral("en"));
    }

    void init()
    {
        m_server = std::make_unique<TestServer>(m_tls);
        m_store = std::make_unique<KeyValueStore>(m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + ".ini"));
        m_now = 1'800'000'000'000;
        m_client = makeClient(m_server->base());
    }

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
                                          << "http:302" << "The firmware server returned error 302.";
        QTest::newRow("list too long") << Answer{200, good + QByteArray(FirmwareServer::kMaxManifestBytes, ' '), {}, -1}
                                       << "bad_manifest" << "The version list on the server is damaged.";
    }

    void failedCheck()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, kind);
        m_server->answer("VG-100/manifest.json", answer);
        awaitTask(m_client->check(kModel, false));
        const std::optional<FirmwareServer::Entry> entry = m_client->current(kModel);
        QVERIFY(entry && !entry->manifest);
        QCOMPARE(entry->errorKind + (entry->errorDetail.isEmpty() ? QString() : ":" + entry->errorDetail), kind);
        QTEST(fwServerErrorText(entry->errorKind, entry->errorDetail, kModel), "text");
    }

    void unreachable_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("certificate not trusted") << false;
        QTest::newRow("nothing listening") << true;
    }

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

    void concurrentCheckDropped()
    {
        m_server->answer("VG-100/manifest.json", {200, manifestBody(kModel, {versionEntry("1.0", 1, "x")}), {}, -1});
        QCoro::Task<> first = m_client->check(kModel, true);
        QCOMPARE(m_client->loading(), kModel);
        awaitTask(m_client->check(kModel, true));
        awaitTask(std::move(first));
        QCOMPARE(m_server->requests("VG-100/manifest.json"), 1);
    }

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
        const QByteArray image = QByteArray(200000, 'a') + "end";
        QTest::newRow("whole and intact") << image << "";
        // The digest would match the first `size` bytes: the size check comes first.
        QTest::newRow("one byte longer") << image + "!" << "size:> 200003";
        QTest::newRow("one byte short") << image.chopped(1) << "size:200002";
        QTest::newRow("other content") << QByteArray(image).replace(0, 1, "b") << "sha256";
    }

    void download()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        const QByteArray image = QByteArray(200000, 'a') + "end";
        m_server->answer("img/2.0.fwud", {200, body, {}, -1});
        FirmwareVersion version = parseManifest(QJsonObject{{"device", kModel}, {"versions", QJsonArray{versionEntry("2.0", image.size(), image)}}},
                                                kModel, m_server->base().resolved(QUrl("fw/manifest.json")))
                                      .versions.first();
        QList<std::pair<qint64, qint64>> reports;
        auto task = m_client->downloadImage(version, [&](qint64 received, qint64 size) { reports.append({received, size}); });
        if (!failure.isEmpty()) {
            QCOMPARE(failureOf(std::move(task)), failure);
            return;
        }
        QCOMPARE(awaitTask(std::move(task)), image);
        QVERIFY(!reports.isEmpty());
        QCOMPARE(reports.last(), std::pair(qint64(image.size()), qint64(image.size())));
    }

    void downloadFailures()
    {
        FirmwareVersion version;
        version.url = m_server->base().resolved(QUrl("fw/img/missing.fwud"));
        version.size = 10;
        QCOMPARE(failureOf(m_client->downloadImage(version, [](qint64, qint64) {})), "not_found");
        m_server->answer("img/broken.fwud", {503, "busy", {}, -1});
        version.url = m_server->base().resolved(QUrl("fw/img/broken.fwud"));
        QCOMPARE(failureOf(m_client->downloadImage(version, [](qint64, qint64) {})), "http:503");
    }

    void cancelledDownloadSaysNothing()
    {
        m_server->answer("img/slow.fwud", {200, QByteArray(1000, 'x'), {}, 5000});
        FirmwareVersion version;
        version.url = m_server->base().resolved(QUrl("fw/img/slow.fwud"));
        version.size = 5000;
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
    std::unique_ptr<FirmwareServer> makeClient(const QUrl &base, bool trusted = true)
    {
        auto client = std::make_unique<FirmwareServer>(base, m_store.get(), m_network, [this] { return m_now; });
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(trusted ? QList<QSslCertificate>{m_tls.certificate} : QList<QSslCertificate>{});
        client->setSslConfiguration(configuration);
        return client;
    }

    QTemporaryDir m_dir;
    TestCertificate m_tls;
    QNetworkAccessManager m_network;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<KeyValueStore> m_store;
    std::unique_ptr<FirmwareServer> m_client;
    qint64 m_now = 0;
};

QTEST_GUILESS_MAIN(TestFirmwareServer)
#include "tst_firmwareserver.moc"
