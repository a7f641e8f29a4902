// SPDX-License-Identifier: MIT
#include "fileserver.h"

#include "httpconnection.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

namespace {

const QString kManifest = QStringLiteral("manifest.json");

// The hash covers the file from its current position to the end; a freshly opened file is
// therefore hashed whole. The result is lowercase hex.
QByteArray sha256Of(QFile &file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

// The root is canonical so that fileFor can compare it by prefix with canonical file paths.
FileServer::FileServer(const QString &dir, Clock &clock)
    : m_root(QDir(dir).canonicalPath())
    , m_clock(clock)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // The loop takes every pending connection. Each HttpConnection becomes a child of its
        // socket, so it is deleted along with the socket.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            new HttpConnection(socket, m_clock, [this](const QByteArray &line) { return answer(line); });
    });
}

bool FileServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

FileServer::Answer FileServer::answer(const QByteArray &requestLine) const
{
    const QList<QByteArray> parts = requestLine.trimmed().split(' ');
    // "GET /a HTTP/1.1" splits into three parts. A doubled space produces an empty extra part, so
    // the line is answered with 400.
    if (parts.size() != 3 || !parts[1].startsWith('/'))
        return {400, "bad request\n", {}, {}};
    if (parts[0] != "GET" && parts[0] != "HEAD")
        return {405, "GET or HEAD only\n", {}, "Allow: GET, HEAD\r\n"};
    // The query is dropped, so "/X200/manifest.json?t=1" becomes "/X200/manifest.json".
    const QByteArray path = parts[1].left(parts[1].indexOf('?') < 0 ? parts[1].size() : parts[1].indexOf('?'));
    const QString file = fileFor(path);
    // A real file is served first, including a model's own manifest.json.
    if (const QFileInfo info(file); info.isFile() && info.isReadable())
        return {200, {}, file, {}};
    const QStringList segments = QUrl::fromPercentEncoding(path).split(u'/', Qt::SkipEmptyParts);
    // A manifest is generated only for MODEL/manifest.json, and only when MODEL resolves under the
    // root; for "/X200/manifest.json" that check is fileFor("/X200").
    if (segments.size() == 2 && segments[1] == kManifest && !fileFor(path.left(path.lastIndexOf('/'))).isEmpty()) {
        if (const std::optional<QByteArray> manifest = generatedManifest(segments[0]))
            return {200, *manifest, {}, {}};
    }
    return {404, "not found\n", {}, {}};
}

QString FileServer::fileFor(const QByteArray &urlPath) const
{
    const QString relative = QUrl::fromPercentEncoding(urlPath);
    const QStringList segments = relative.split(u'/', Qt::SkipEmptyParts);
    // The checks run on the decoded text, so "%2e%2e" is rejected as ".."; backslashes and NUL are
    // rejected too.
    if (relative.contains(QChar(0)) || relative.contains(u'\\') || segments.contains(QStringLiteral(".."))
        || segments.contains(QStringLiteral(".")))
        return {};
    // The real place, symbolic links followed, must stay inside the folder.
    const QString canonical = QFileInfo(m_root.filePath(segments.join(u'/'))).canonicalFilePath();
    // canonicalFilePath is empty for a missing path. Appending '/' to the root rejects the root
    // itself and a sibling such as "/srv/fw2" when the root is "/srv/fw".
    if (canonical.isEmpty() || !canonical.startsWith(m_root.path() + u'/'))
        return {};
    return canonical;
}

std::optional<QByteArray> FileServer::generatedManifest(const QString &model) const
{
    // "1.2.3.fwud" gives the version "1.2.3", while "beta.fwud" does not match and is skipped.
    static const QRegularExpression imageName(QStringLiteral("^([0-9]+(\\.[0-9]+)*)\\.fwud$"));
    const QDir folder(m_root.filePath(model));
    QJsonArray versions;
    // Names are sorted as text, so "10.0.fwud" comes before "9.0.fwud".
    for (const QFileInfo &image : folder.entryInfoList({QStringLiteral("*.fwud")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch match = imageName.match(image.fileName());
        QFile file(image.filePath());
        // Each image is checked through fileFor like a request would be; the model is
        // percent-encoded because fileFor decodes. Images that fileFor rejects, such as a link
        // pointing outside the folder, are skipped, and so are unreadable ones.
        if (!match.hasMatch() || fileFor("/" + QUrl::toPercentEncoding(model) + "/" + image.fileName().toUtf8()).isEmpty()
            || !file.open(QIODevice::ReadOnly))
            continue;
        versions.append(QJsonObject{{QStringLiteral("version"), match.captured(1)},
                                    {QStringLiteral("url"), image.fileName()},
                                    {QStringLiteral("size"), double(image.size())},
                                    {QStringLiteral("sha256"), QString::fromLatin1(sha256Of(file))},
                                    {QStringLiteral("date"), image.lastModified().toString(Qt::ISODate)}});
    }
    // With no matching images the result is empty, so answer() returns 404.
    if (versions.isEmpty())
        return std::nullopt;
    return QJsonDocument(QJsonObject{{QStringLiteral("device"), model}, {QStringLiteral("versions"), versions}}).toJson();
}
