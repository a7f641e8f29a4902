// SPDX-License-Identifier: MIT
#pragma once

#include "clock.h"
#include "firmwaremanifest.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>
#include <functional>
#include <optional>

class KeyValueStore;
class QNetworkAccessManager;
class QNetworkReply;

// The firmware server of the gauges' maker: the version list of a model, kept in a
// cache under "vlm.fwManifest" (a good answer for an hour, a failure for a minute),
// and the download of a listed image, checked against the list's size and digest.
// TLS errors are failures; no redirect leads from https to http. The server is not
// trusted: every fetch has a deadline and a bounded buffer, and an image is fetched
// only from a server address and only when it fits the gauge's update area.
class FirmwareServer : public QObject
{
    Q_OBJECT

public:
    // A model's last answer, with when (PC time, ms since the epoch) and from which base.
    struct Entry
    {
        qint64 at = 0;
        QUrl base;
        std::optional<FirmwareManifest> manifest;
        QString errorKind; // with errorDetail, when there is no manifest
        QString errorDetail;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static constexpr qint64 kGoodAgeMs = 3600000;
    static constexpr qint64 kFailedAgeMs = 60000;
    // The longest version list read; a longer one is manifest_too_large.
    static constexpr qint64 kMaxManifestBytes = 1 << 20;
    // The gauge's update area: a listed image above it is not downloaded.
    static constexpr qint64 kMaxImageBytes = 1 << 20;
    // The longest a fetch may take in all, however steadily bytes trickle in.
    static constexpr qint64 kFetchDeadlineMs = 120000;
    // The store's key of an address that replaces the built-in one.
    static const QString kAddressKey;

    // `pcTime` answers the PC's time in ms since the epoch. Without a store the cache
    // lives in memory only.
    FirmwareServer(QUrl base, KeyValueStore *store, QNetworkAccessManager &network, std::function<qint64()> pcTime,
                   QObject *parent = nullptr);

    // The address as a server base: https://, or http:// to a loopback host; nothing otherwise.
    static std::optional<QUrl> parseAddress(const QString &text);
    // Whether `url` may be fetched: the same rule as a server base.
    static bool isFetchable(const QUrl &url);
    // The start option's address, else the stored one when valid, else the built-in one.
    static QUrl configuredAddress(const KeyValueStore *store, const std::optional<QUrl> &option);

    QUrl base() const { return m_base; }
    // Entries of another base stop counting.
    void setBase(QUrl base);
    // The TLS settings of every request (the system's CAs unless replaced).
    void setSslConfiguration(const QSslConfiguration &configuration) { m_ssl = configuration; }
    // The clock of the fetches' deadline (the system's unless replaced).
    void setClock(Clock &clock) { m_clock = &clock; }

    const QMap<QString, Entry> &entries() const { return m_entries; }
    // The model being fetched.
    std::optional<QString> loading() const { return m_loading; }
    // The model's entry while it counts: read from the current base.
    std::optional<Entry> current(const QString &model) const;

    // Fetches the model's list unless its entry is still fresh (or `force`), and unless
    // it is being fetched already. Never throws: a failure becomes the entry.
    QCoro::Task<> check(QString model, bool force);

    // The image of `version`, checked; `progress` gets the received and expected byte
    // counts after each piece. Nothing when cancelDownload() stopped it; throws
    // FwServerError otherwise (before any request when the address or the size is
    // not acceptable). One download at a time.
    QCoro::Task<std::optional<QByteArray>> downloadImage(FirmwareVersion version,
                                                         std::function<void(qint64, qint64)> progress);
    void cancelDownload();

signals:
    void entriesChanged();
    void loadingChanged();

private:
    // Requests `url` (kept in `running` while it runs) and hands each piece of a
    // successful answer's body to `take`, which answers false to stop there. Answers
    // whether the body came whole; throws the kinds of a failed request, an aborted
    // or timed-out one included.
    QCoro::Task<bool> receive(QUrl url, std::function<bool(const QByteArray &)> take, QPointer<QNetworkReply> *running);
    void setLoading(std::optional<QString> model);
    void load();
    void save() const;

    QUrl m_base;
    KeyValueStore *m_store;
    QNetworkAccessManager &m_network;
    std::function<qint64()> m_pcTime;
    // Empty until replaced: the default configuration loads the TLS libraries, which
    // most sessions never need, so requests take it only when they run.
    std::optional<QSslConfiguration> m_ssl;
    Clock *m_clock = &Clock::system();
    QMap<QString, Entry> m_entries;
    std::optional<QString> m_loading;
    QPointer<QNetworkReply> m_download;
    bool m_downloadCancelled = false;
};
