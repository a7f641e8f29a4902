// SPDX-License-Identifier: MIT
#include "firmwareserver.h"

#include "fwservererror.h"
#include "keyvaluestore.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

namespace {

// The store key under which the per-model results are cached as one JSON object.
const QString kCacheKey = QStringLiteral("vlm.fwManifest");
// A request that gets nothing for this long is given up.
constexpr int kTransferTimeoutMs = 30000;
// What the network layer may hold of a body before it is taken: without a bound it
// reads ahead as fast as the server sends.
constexpr qint64 kReadBufferBytes = 64 * 1024;

bool isLoopback(const QString &host)
{
    // "localhost" is matched by name. Any other name does not parse as an address, so only literal
    // loopback addresses pass.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

int statusOf(const QNetworkReply &reply)
{
    // Gives 0 when no HTTP status arrived, for example when the connection failed.
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The kinds of a finished request that failed: what went wrong where the reply
// tells, otherwise offline.
void throwIfFailed(const QNetworkReply &reply)
{
    // Redirect failures are checked before the status, so they get their own kinds even if the
    // reply also carries a status that is not 2xx.
    switch (reply.error()) {
    case QNetworkReply::TooManyRedirectsError:
        throw FwServerError(QStringLiteral("redirect_loop"));
    case QNetworkReply::InsecureRedirectError:
        throw FwServerError(QStringLiteral("insecure_redirect"), QString::fromLatin1(reply.rawHeader("Location")));
    default:
        break;
    }
    const int status = statusOf(reply);
    if (status == 404)
        throw FwServerError(QStringLiteral("not_found"));
    // A status of 0 means no HTTP answer, so the kind comes from the transport error below.
    if (status != 0 && !isSuccess(status))
        throw FwServerError(QStringLiteral("http"), QString::number(status));
    switch (reply.error()) {
    case QNetworkReply::NoError:
        return;
    // An abort, whether from the fetch deadline or cancelDownload, ends here as a cancelled
    // operation.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        throw FwServerError(QStringLiteral("timeout"));
    case QNetworkReply::RemoteHostClosedError: // before a whole answer
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::UnknownContentError:
        throw FwServerError(QStringLiteral("bad_reply"));
    default:
        throw FwServerError(QStringLiteral("offline"), reply.errorString());
    }
}

QJsonObject entryToJson(const FirmwareServer::Entry &entry)
{
    QJsonObject object{{QStringLiteral("at"), double(entry.at)}, {QStringLiteral("base"), entry.base.toString()}};
    // An entry holds either a manifest or an error kind and detail, never both.
    if (entry.manifest)
        object.insert(QStringLiteral("manifest"), entry.manifest->toJson());
    else
        object.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("kind"), entry.errorKind},
                                                           {QStringLiteral("detail"), entry.errorDetail}});
    return object;
}

// The stored entry of `model`, or nothing when it does not read as one.
std::optional<FirmwareServer::Entry> entryFromJson(const QJsonObject &object, const QString &model)
{
    FirmwareServer::Entry entry{qint64(object.value(QStringLiteral("at")).toDouble()),
                                QUrl(object.value(QStringLiteral("base")).toString()), std::nullopt, {}, {}};
    const QJsonObject manifest = object.value(QStringLiteral("manifest")).toObject();
    const QJsonObject error = object.value(QStringLiteral("error")).toObject();
    if (!manifest.isEmpty()) {
        try {
            // A cached manifest goes through the same checks again. If the stored device no longer
            // matches the key, or no version passes, the entry is dropped.
            entry.manifest = parseManifest(manifest, model, QUrl(manifest.value(QStringLiteral("source")).toString()));
        } catch (const FwServerError &) {
            return std::nullopt;
        }
    } else if (error.value(QStringLiteral("kind")).isString()) {
        entry.errorKind = error.value(QStringLiteral("kind")).toString();
        entry.errorDetail = error.value(QStringLiteral("detail")).toString();
    } else {
        return std::nullopt;
    }
    return entry;
}

} // namespace

const QString FirmwareServer::kAddressKey = QStringLiteral("vlm.fwServer");

FirmwareServer::FirmwareServer(QUrl base, KeyValueStore *store, QNetworkAccessManager &network,
                               std::function<qint64()> pcTime, QObject *parent)
    : QObject(parent)
    , m_base(std::move(base))
    , m_store(store)
    , m_network(network)
    , m_pcTime(std::move(pcTime))
{
    // Loading in the constructor makes cached results visible before any check().
    load();
}

std::optional<QUrl> FirmwareServer::parseAddress(const QString &text)
{
    // Surrounding spaces are trimmed; strict parsing rejects malformed text rather than repairing
    // it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !isFetchable(url))
        return std::nullopt;
    return url;
}

bool FirmwareServer::isFetchable(const QUrl &url)
{
    if (url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    // HTTPS is accepted for any host; plain HTTP is accepted only for loopback.
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url.host()));
}

QUrl FirmwareServer::configuredAddress(const KeyValueStore *store, const std::optional<QUrl> &option)
{
    // The option overrides the stored address, which overrides the built-in
    // VELMORA_FIRMWARE_SERVER.
    if (option)
        return *option;
    if (store) {
        if (const std::optional<QString> stored = store->read(kAddressKey)) {
            if (const std::optional<QUrl> address = parseAddress(*stored))
                return *address;
            qWarning("%s: not a firmware server address, the built-in one is used", qUtf8Printable(kAddressKey));
        }
    }
    return QUrl(QStringLiteral(VELMORA_FIRMWARE_SERVER));
}

void FirmwareServer::setBase(QUrl base)
{
    m_base = std::move(base);
    // current() filters entries by base, so changing the base can hide or reveal cached results.
    emit entriesChanged();
}

std::optional<FirmwareServer::Entry> FirmwareServer::current(const QString &model) const
{
    const auto found = m_entries.constFind(model);
    if (found == m_entries.cend() || found->base != m_base)
        return std::nullopt;
    return *found;
}

QCoro::Task<> FirmwareServer::check(QString model, bool force)
{
    if (const std::optional<Entry> cached = current(model); cached && !force) {
        const qint64 age = m_pcTime() - cached->at;
        // A negative age, as after the PC clock moves back, forces a new fetch. Successful and
        // failed results stay fresh for different lengths of time.
        if (age >= 0 && age < (cached->manifest ? kGoodAgeMs : kFailedAgeMs))
            co_return;
    }
    // A second check of the model already loading returns at once instead of fetching twice.
    if (m_loading == model)
        co_return;

    // The object can be destroyed while the request is awaited; the guard is checked before any
    // member is touched again.
    QPointer<FirmwareServer> self(this);
    setLoading(model);
    // The base is fixed here, so a result finished after setBase() is stored under the old base
    // and current() ignores it.
    Entry entry{0, m_base, std::nullopt, {}, {}};
    try {
        const QUrl url = manifestUrl(m_base, model);
        QByteArray body;
        const bool whole = co_await receive(url, [&body](const QByteArray &piece) {
            body += piece;
            // Returning false once the body passes kMaxManifestBytes makes receive() abort and
            // return false.
            return body.size() <= kMaxManifestBytes;
        }, nullptr);
        if (!whole)
            throw FwServerError(QStringLiteral("manifest_too_large"));
        // The request's URL becomes the source, so relative image URLs resolve against it.
        entry.manifest = parseManifestBody(body, model, url);
    } catch (const FwServerError &error) {
        entry.errorKind = error.kind();
        entry.errorDetail = error.detail();
    } catch (...) {
        entry.errorKind = QStringLiteral("other");
        entry.errorDetail = errorMessage(std::current_exception());
    }
    // Destroyed meanwhile: nothing may be stored or emitted.
    if (!self)
        co_return;
    // The time is taken when the fetch ends, not when it began.
    entry.at = m_pcTime();
    m_entries.insert(model, entry);
    setLoading(std::nullopt);
    save();
    emit entriesChanged();
}

QCoro::Task<std::optional<QByteArray>> FirmwareServer::downloadImage(FirmwareVersion version,
                                                                     std::function<void(qint64, qint64)> progress)
{
    // The image URL from the manifest must meet the same rule as the server address.
    if (!isFetchable(version.url))
        throw FwServerError(QStringLiteral("bad_url"), version.url.toDisplayString());
    // An oversized declared size is refused before any traffic.
    if (version.size > kMaxImageBytes)
        throw FwServerError(QStringLiteral("image_too_large"), QString::number(version.size));
    QByteArray image;
    m_downloadCancelled = false;
    try {
        const bool whole = co_await receive(version.url, [&](const QByteArray &piece) {
            // A piece that would pass the declared size stops the transfer, and the result is a
            // "size" error.
            if (image.size() + piece.size() > version.size)
                return false;
            image += piece;
            progress(image.size(), version.size);
            return true;
        }, &m_download);
        if (!whole)
            throw FwServerError(QStringLiteral("size"), QStringLiteral("> ") + QString::number(version.size));
    } catch (const FwServerError &) {
        // cancelDownload() aborts the reply, which throwIfFailed turns into a timeout; the flag
        // turns that into no image instead of an error.
        if (m_downloadCancelled)
            co_return std::nullopt;
        throw;
    }
    // Catches a body that ended short of the declared size.
    if (image.size() != version.size)
        throw FwServerError(QStringLiteral("size"), QString::number(image.size()));
    // toHex() gives lower case, matching the digest that parsing stored in lower case.
    if (QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex() != version.sha256.toLatin1())
        throw FwServerError(QStringLiteral("sha256"));
    co_return image;
}

void FirmwareServer::cancelDownload()
{
    // Without a running download, the flag stays untouched.
    if (!m_download)
        return;
    m_downloadCancelled = true;
    m_download->abort();
}

QCoro::Task<bool> FirmwareServer::receive(QUrl url, std::function<bool(const QByteArray &)> take,
                                          QPointer<QNetworkReply> *running)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Redirects from HTTPS to HTTP are not followed and end as InsecureRedirectError.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Cache-Control", "no-cache");
    // Asked for as they are, bodies are never unpacked: a packed bomb stays small.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(kTransferTimeoutMs);
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);
    // The reply is released with deleteLater when the coroutine leaves, including by an exception,
    // rather than deleted while it may still be delivering signals.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network.get(request),
                                                                          [](QNetworkReply *r) { r->deleteLater(); });
    reply->setReadBufferSize(kReadBufferBytes);
    // QPointer clears itself when the reply is deleted, so cancelDownload() sees no download
    // afterwards.
    if (running)
        *running = reply.get();
    // The transfer timeout restarts with every byte; a drip must end too.
    ClockTimer deadline(*m_clock);
    // kFetchDeadlineMs bounds the whole request, whatever pace the bytes arrive at.
    deadline.start(kFetchDeadlineMs, [&reply] { reply->abort(); });

    bool stopped = false;
    const auto drain = [&] {
        // An aborted reply is closed: nothing is left to read.
        if (stopped || !reply->isOpen())
            return;
        const QByteArray piece = reply->readAll();
        // Bodies of non-2xx replies are never passed to take, so an error page is not treated as
        // data.
        if (piece.isEmpty() || !isSuccess(statusOf(*reply)))
            return;
        if (!take(piece)) {
            stopped = true;
            // The abort also lands the reply in the error switch, so stopped is checked before
            // throwIfFailed.
            reply->abort();
        }
    };
    // With the reply as context, the connection ends when the reply is deleted.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), drain);
    co_await qCoro(reply.get()).waitForFinished();
    // Reads any bytes that arrived after the last readyRead.
    drain();
    if (stopped)
        co_return false;
    throwIfFailed(*reply);
    co_return true;
}

void FirmwareServer::setLoading(std::optional<QString> model)
{
    m_loading = std::move(model);
    emit loadingChanged();
}

void FirmwareServer::load()
{
    // Without a store there is no cache, and the map starts empty.
    const std::optional<QString> stored = m_store ? m_store->read(kCacheKey) : std::nullopt;
    if (!stored)
        return;
    // A value that is not a JSON object gives an empty object, so nothing is loaded.
    const QJsonObject models = QJsonDocument::fromJson(stored->toUtf8()).object();
    for (auto it = models.begin(); it != models.end(); ++it) {
        // Each key is the model whose device the stored manifest must name.
        if (const std::optional<Entry> entry = entryFromJson(it->toObject(), it.key()))
            m_entries.insert(it.key(), *entry);
    }
}

void FirmwareServer::save() const
{
    if (!m_store)
        return;
    QJsonObject models;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        models.insert(it.key(), entryToJson(*it));
    // The whole map is rewritten on each save, as compact JSON.
    m_store->write(kCacheKey, QString::fromUtf8(QJsonDocument(models).toJson(QJsonDocument::Compact)));
}
