// SPDX-License-Identifier: MIT
#include "connectionmanager.h"

#include "apperror.h"
#include "detachedtask.h"
#include "linkerrors.h"
#include "localization.h"

#include <QDateTime>

// Both timers run on the given clock, and the firmware update gets the manager itself.
ConnectionManager::ConnectionManager(Clock &clock, Connector connector, DeviceCandidate::Reconnect defaultReconnect,
                                     QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_connector(std::move(connector))
    , m_defaultReconnect(std::move(defaultReconnect))
    , m_refreshTimer(clock)
    , m_periphFollowUp(clock)
    , m_firmwareUpdate(*this, clock)
{
    // A transport may name itself in the interface language.
    QObject::connect(&Localization::instance(), &Localization::localeChanged, this, &ConnectionManager::readLabel);
}

ConnectionManager::~ConnectionManager()
{
    // The reconnection is cancelled and the client listeners, which capture this, are removed.
    m_reconnectCancel.cancel();
    for (const Remover &remove : std::as_const(m_subscriptions))
        remove();
}

QCoro::Task<> ConnectionManager::connect(TransportPtr transport, DeviceCandidate::Reconnect reconnect)
{
    // The transfer keeps the link to itself; once the gauge restarts, the user's
    // choice ends the wait for it.
    if (m_firmwareUpdate.busy() && !m_firmwareUpdate.restarting()) {
        setError(LinkError::connectFailed(AppError(LocalizedText{QStringLiteral("conn.err.updating"), {}})));
        co_return;
    }
    QPointer<ConnectionManager> self(this);
    co_await disconnect();
    // Each await can outlive the manager, so the QPointer is checked after it.
    if (!self)
        co_return;
    m_lostLink.reset();
    // A missing reconnect function falls back to the default one given to the constructor.
    m_reconnect = reconnect ? std::move(reconnect) : m_defaultReconnect;
    co_await open(std::move(transport), Status::Connecting);
}

QCoro::Task<> ConnectionManager::disconnect()
{
    QPointer<ConnectionManager> self(this);
    // The steps run in order: the firmware update stops, any reconnection is cancelled and
    // awaited, then the client is closed with restore.
    co_await m_firmwareUpdate.stop();
    if (!self)
        co_return;
    co_await stopReconnect();
    if (self && m_client)
        co_await closeClient();
}

QCoro::Task<bool> ConnectionManager::retryConnection(qint64 windowMs)
{
    // Answers false without trying unless a link was lost and nothing is connected.
    if (!m_lostLink || m_status != Status::Disconnected)
        co_return false;
    co_return co_await reconnect(*m_lostLink, windowMs);
}

void ConnectionManager::cancelReconnect()
{
    m_reconnectCancel.cancel();
}

QCoro::Task<> ConnectionManager::refreshInfo()
{
    // Copied so the answer is applied only while the same client is still current.
    const V2ClientPtr v2 = m_v2;
    if (!v2)
        co_return;
    QPointer<ConnectionManager> self(this);
    const DeviceInfo info = co_await v2->refreshInfo();
    if (self && m_v2 == v2) {
        m_info = info;
        emit infoChanged();
    }
}

QCoro::Task<> ConnectionManager::setTime(QDateTime local)
{
    if (!m_client)
        throw DisconnectedError();
    co_await m_client->setDateTime(std::move(local));
}

QCoro::Task<std::optional<QString>> ConnectionManager::readTime()
{
    // Only a v2 client can read the time; otherwise there is nothing.
    if (!m_v2)
        co_return std::nullopt;
    co_return co_await m_v2->datetime();
}

QCoro::Task<> ConnectionManager::dropByDevice(std::function<QCoro::Task<>()> action)
{
    QPointer<ConnectionManager> self(this);
    // The flag makes onClientDisconnect skip both the lost-link error and the reconnection while
    // the device drops the link. Errors of the action and of the disconnect are ignored.
    m_expectClose = true;
    try {
        co_await action();
    } catch (...) {
    }
    if (!self)
        co_return;
    try {
        co_await disconnect();
    } catch (...) {
    }
    if (!self)
        co_return;
    cleanUp();
    m_expectClose = false;
}

// Opens one connection attempt, fresh or within a reconnection; answers whether it succeeded.
QCoro::Task<bool> ConnectionManager::open(TransportPtr transport, Status attempt, Silence silence)
{
    QPointer<ConnectionManager> self(this);
    // Status, transport, label and kind are set before the handshake, so the attempt is shown
    // while it runs; any earlier error is cleared.
    setStatus(attempt);
    m_transport = transport;
    readLabel();
    m_transportKind = transport->kind();
    emit transportKindChanged();
    setError(std::nullopt);

    DeviceClientPtr client;
    std::exception_ptr failure;
    try {
        client = co_await m_connector(transport, silence);
    } catch (...) {
        failure = std::current_exception();
    }
    // The manager is gone: a client that connected is closed and the attempt counts as failed.
    if (!self) {
        if (client)
            co_await client->disconnect(false);
        co_return false;
    }
    if (!failure && !client->isConnected()) {
        // The link ended before the handshake returned, so its disconnect notice
        // went to nobody: this attempt failed.
        try {
            co_await client->disconnect(false);
        } catch (...) {
        }
        if (!self)
            co_return false;
        failure = std::make_exception_ptr(DisconnectedError());
    }
    if (failure) {
        // cleanUp sets the status back to Disconnected before the error is shown.
        cleanUp();
        setError(LinkError::connectFailed(appErrorOf(failure)));
        co_return false;
    }
    adopt(client);
    setStatus(Status::Connected);
    co_return true;
}

void ConnectionManager::readLabel()
{
    const TransportPtr transport = m_transport.lock();
    if (!transport || transport->label() == m_label)
        return;
    m_label = transport->label();
    emit labelChanged();
}

void ConnectionManager::adopt(const DeviceClientPtr &client)
{
    std::weak_ptr<DeviceClient> weakClient = client;
    // The listeners hold the client weakly. onClientDisconnect checks against m_client itself, and
    // live events of any other client are ignored here.
    m_subscriptions.append(client->onDisconnect([this, weakClient](const CloseReason &reason) {
        if (const auto client = weakClient.lock())
            onClientDisconnect(client, reason);
    }));
    m_subscriptions.append(client->onLive([this, weakClient](const LiveEvent &event) {
        if (const auto client = weakClient.lock(); client && client == m_client)
            onLive(event);
    }));
    m_client = client;
    m_identity = client->identity();
    emit identityChanged();
    // Only a v2 client provides info and is watched for battery and accessory-port data.
    if (auto v2 = std::dynamic_pointer_cast<V2Client>(client)) {
        m_v2 = v2;
        m_info = v2->info();
        emit infoChanged();
        watch(v2);
    }
}

void ConnectionManager::watch(const V2ClientPtr &v2)
{
    // Decided once per adoption; a capability that appears later is not watched.
    const bool hasBattery = v2->info().bat.has_value();
    const bool hasPeriph = v2->has(QStringLiteral("periph"));
    std::weak_ptr<V2Client> weakV2 = v2;
    if (hasBattery || hasPeriph) {
        // Refreshes every kRefreshMs. A tick is skipped while a firmware update runs or after the
        // client has been replaced.
        m_refreshTimer.startRepeating(kRefreshMs, [this, weakV2, hasBattery, hasPeriph] {
            const auto v2 = weakV2.lock();
            // A firmware update keeps the link to itself.
            if (!v2 || m_v2 != v2 || m_firmwareUpdate.busy())
                return;
            if (hasBattery)
                startDetached(refreshInfo());
            if (hasPeriph)
                startDetached(refreshPeriph(v2));
        });
    }
    if (!hasPeriph)
        return;
    m_subscriptions.append(v2->onPeriph([this, weakV2](const V2Fields &fields) {
        if (const auto v2 = weakV2.lock())
            onPeriphEvent(v2, fields);
    }));
    startDetached(refreshPeriph(v2));
}

void ConnectionManager::onPeriphEvent(const V2ClientPtr &v2, const V2Fields &fields)
{
    if (m_v2 != v2)
        return;
    // The event's fields over the charger fields of the last record; other old fields go.
    V2Fields record;
    // The charger fields survive an event that omits them, and everything else comes only from the
    // event. With a last record of chg, chg_lim and x, and an event holding chg and y, the result
    // is the event's chg, the old chg_lim and y.
    if (m_periph && m_periph->contains(QStringLiteral("chg"))) {
        for (const QString &key : {QStringLiteral("chg"), QStringLiteral("chg_lim"), QStringLiteral("chg_lost")}) {
            if (m_periph->contains(key))
                record.insert(key, m_periph->value(key));
        }
    }
    for (auto it = fields.begin(); it != fields.end(); ++it)
        record.insert(it.key(), it.value());
    setPeriph(record);

    // After an event the record is read now and once more after kPeriphFollowUpMs.
    startDetached(refreshPeriph(v2));
    std::weak_ptr<V2Client> weakV2 = v2;
    m_periphFollowUp.start(kPeriphFollowUpMs, [this, weakV2] {
        if (const auto v2 = weakV2.lock())
            startDetached(refreshPeriph(v2));
    });
}

QCoro::Task<> ConnectionManager::refreshPeriph(V2ClientPtr v2)
{
    QPointer<ConnectionManager> self(this);
    const V2Fields fields = co_await v2->periph();
    // A reply for a client that has since been replaced is dropped.
    if (self && m_v2 == v2)
        setPeriph(fields);
}

void ConnectionManager::onClientDisconnect(const DeviceClientPtr &client, const CloseReason &reason)
{
    if (client != m_client)
        return;
    // Read before cleanUp, which resets status, listening and identity.
    const bool wasConnected = m_status == Status::Connected;
    const bool overBluetooth = m_transportKind == TransportKind::Ble;
    LostLink lost;
    if (m_identity && !m_identity->serialId.isEmpty())
        lost.sn = m_identity->serialId;
    // The client has stopped listening by now; the manager still knows.
    lost.live = m_listening;
    cleanUp();

    // No reason means a close that was asked for; a loss before Connected is reported by open();
    // an expected close shows nothing.
    if (!reason || !wasConnected || m_expectClose)
        return;
    // Only a Bluetooth link is searched for again. Any other lost link shows the loss without a
    // reconnection.
    if (overBluetooth) {
        m_lostLink = lost;
        startDetached(reconnectInBackground(lost));
    } else {
        setError(LinkError::lost(AppError(*reason), false));
    }
}

QCoro::Task<> ConnectionManager::reconnectInBackground(LostLink lost)
{
    co_await reconnect(std::move(lost), kReconnectWindowMs);
}

QCoro::Task<bool> ConnectionManager::reconnect(LostLink lost, qint64 windowMs)
{
    QPointer<ConnectionManager> self(this);
    // A fresh token replaces the previous one. The running completion lets stopReconnect wait
    // until this loop has ended.
    const CancelToken cancel;
    m_reconnectCancel = cancel;
    Completion<> running;
    m_reconnectRunning = running;
    setStatus(Status::Reconnecting);
    setError(std::nullopt);

    const qint64 deadline = m_clock.now() + windowMs;
    std::optional<AppError> lastFailure;
    bool reconnected = false;
    // The deadline is checked only between attempts, so an attempt begun just before it may end
    // after it.
    while (m_clock.now() < deadline && !cancel.isCancelled()) {
        TransportPtr transport;
        try {
            transport = co_await m_reconnect(lost.sn);
        } catch (...) {
            lastFailure = appErrorOf(std::current_exception());
        }
        if (!self)
            co_return false;
        if (cancel.isCancelled()) {
            // Cancelled during the search: a gauge found in the meantime is closed unopened.
            if (transport)
                co_await closeQuietly(transport);
            break;
        }
        if (transport && co_await open(transport, Status::Reconnecting)) {
            if (!self || cancel.isCancelled())
                break; // whoever cancelled closes this connection
            // With no serial known, any gauge that answers is accepted.
            if (!lost.sn || (m_identity && m_identity->serialId == *lost.sn)) {
                m_lostLink.reset();
                if (lost.live) {
                    try {
                        co_await startListen();
                    } catch (...) {
                        // Connected all the same; the user starts again.
                    }
                }
                reconnected = true;
                break;
            }
            // Another gauge answered: let it go and search on, still reconnecting.
            co_await closeClient();
        }
        if (!self)
            co_return false;
        // An error that open() set is moved into lastFailure and cleared, so the user sees only
        // the reconnecting state until the loop ends.
        if (m_error) {
            lastFailure = m_error->cause;
            setError(std::nullopt);
        }
        if (cancel.isCancelled())
            break;
        // open() or closeClient() may have left the status Disconnected; it goes back to
        // Reconnecting for the pause.
        setStatus(Status::Reconnecting);
        // Also when nothing was found: a search that answers at once must not spin.
        co_await m_clock.sleep(kReconnectPauseMs);
        if (!self)
            co_return false;
    }

    if (self) {
        if (!reconnected) {
            if (m_status == Status::Reconnecting)
                setStatus(Status::Disconnected);
            // A cancelled search forgets the lost link, so retryConnection answers false. A search
            // that timed out shows the last failure as a lost link.
            if (cancel.isCancelled())
                m_lostLink.reset();
            else
                setError(LinkError::lost(lastFailure, true));
        }
    }
    // Completed before the reset below, so stopReconnect's waiter resumes.
    running.complete();
    // Released once settled, unless a newer reconnection has taken its place.
    if (self && m_reconnectRunning && m_reconnectRunning->isSettled())
        m_reconnectRunning.reset();
    co_return reconnected;
}

QCoro::Task<> ConnectionManager::stopReconnect()
{
    if (!m_reconnectRunning)
        co_return;
    // Copied first, because the loop may reset m_reconnectRunning once cancelled.
    const Completion<> running = *m_reconnectRunning;
    m_reconnectCancel.cancel();
    co_await running;
}

QCoro::Task<> ConnectionManager::closeClient()
{
    QPointer<ConnectionManager> self(this);
    // Copied so that cleanUp runs only if no newer client has been adopted while the disconnect
    // was awaited.
    const DeviceClientPtr client = m_client;
    try {
        co_await client->disconnect(true);
    } catch (...) {
    }
    if (self && m_client == client)
        cleanUp();
}

void ConnectionManager::cleanUp()
{
    // The list is emptied before the removers run, so nothing that runs meanwhile sees the old
    // entries.
    for (const Remover &remove : std::exchange(m_subscriptions, {}))
        remove();
    m_refreshTimer.stop();
    m_periphFollowUp.stop();
    setPeriph(std::nullopt);
    m_client.reset();
    if (m_v2) {
        m_v2.reset();
        m_info.reset();
        emit infoChanged();
    }
    if (m_identity) {
        m_identity.reset();
        emit identityChanged();
    }
    setStatus(Status::Disconnected);
    resetLive();
}

// Listening ends, the live state starts over; the points of a running recording
// are handed on rather than lost with the link.
void ConnectionManager::resetLive()
{
    setListening(false);
    m_takingReadings = false;
    // Stopping the recording hands its points to recordingCut below, before the live state is
    // cleared.
    const std::optional<RecordedLive> recorded = m_readings.stopRecording();
    m_readings.clear();
    emit liveChanged();
    if (!recorded)
        return;
    emit recordingChanged();
    if (!recorded->points.isEmpty())
        emit recordingCut(*recorded);
}

QCoro::Task<> ConnectionManager::startListen()
{
    const DeviceClientPtr client = m_client;
    if (!client)
        co_return;
    QPointer<ConnectionManager> self(this);
    // Readings are taken before liveStart answers, so early readings are kept. Listening is
    // reported only when the start succeeds for the same client.
    m_readings.begin();
    m_takingReadings = true;
    emit liveChanged();
    const std::optional<LiveParams> params = co_await client->liveStart();
    if (!self || m_client != client)
        co_return;
    m_readings.setParams(params);
    emit liveChanged();
    setListening(true);
}

QCoro::Task<> ConnectionManager::stopListen()
{
    const DeviceClientPtr client = m_client;
    if (!client)
        co_return;
    // Both flags are cleared before the await, so readings stop counting at once even if the stop
    // fails.
    setListening(false);
    m_takingReadings = false;
    co_await client->liveStop();
}

QCoro::Task<> ConnectionManager::refreshLiveParams()
{
    const V2ClientPtr v2 = m_v2;
    if (!v2 || !m_listening)
        co_return;
    QPointer<ConnectionManager> self(this);
    try {
        const std::optional<LiveParams> params = co_await v2->liveStart();
        // An empty answer keeps the parameters already shown.
        if (self && m_v2 == v2 && params) {
            m_readings.setParams(params);
            emit liveChanged();
        }
    } catch (...) {
        // The parameters shown stay.
    }
}

void ConnectionManager::resetStats()
{
    m_readings.resetStats();
    emit liveChanged();
}

void ConnectionManager::startRecording()
{
    // Recording time stamps use wall-clock milliseconds since the epoch, as handle() does.
    m_readings.startRecording(QDateTime::currentMSecsSinceEpoch());
    emit recordingChanged();
}

std::optional<RecordedLive> ConnectionManager::stopRecording()
{
    std::optional<RecordedLive> recorded = m_readings.stopRecording();
    if (recorded)
        emit recordingChanged();
    return recorded;
}

void ConnectionManager::onLive(const LiveEvent &event)
{
    // Configuration events are taken even when no readings are being taken.
    if (!m_takingReadings && event.kind != LiveEvent::Kind::Cfg)
        return;
    const bool recorded = m_readings.handle(event, QDateTime::currentMSecsSinceEpoch());
    emit liveChanged();
    if (recorded)
        emit recordingChanged();
}

void ConnectionManager::setStatus(Status status)
{
    // Each setter emits its signal only on a real change.
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void ConnectionManager::setListening(bool listening)
{
    if (m_listening == listening)
        return;
    m_listening = listening;
    emit listeningChanged();
}

void ConnectionManager::setError(std::optional<LinkError> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void ConnectionManager::setPeriph(std::optional<V2Fields> periph)
{
    if (m_periph == periph)
        return;
    m_periph = std::move(periph);
    emit periphChanged();
}

QVariant ConnectionManager::identityValue() const
{
    return m_identity ? QVariant::fromValue(*m_identity) : QVariant();
}

QVariant ConnectionManager::infoValue() const
{
    return m_info ? QVariant::fromValue(*m_info) : QVariant();
}

QString ConnectionManager::transportKindValue() const
{
    return m_transportKind ? transportKindName(*m_transportKind) : QString();
}

QVariant ConnectionManager::errorValue() const
{
    return m_error ? QVariant::fromValue(*m_error) : QVariant();
}

QVariant ConnectionManager::periphValue() const
{
    if (!m_periph)
        return QVariant();
    // Turned into a QVariantMap for property readers; no record gives an invalid variant.
    QVariantMap map;
    for (auto it = m_periph->begin(); it != m_periph->end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariant ConnectionManager::chargeValue() const
{
    // Derived from the current record on every read, so it follows each periphChanged.
    const auto charge = ChargeState::from(m_periph);
    return charge ? QVariant::fromValue(*charge) : QVariant();
}

QVariant ConnectionManager::liveValue() const
{
    return QVariant::fromValue(m_readings.state());
}

QVariant ConnectionManager::recordingValue() const
{
    const auto &recording = m_readings.recording();
    return recording ? QVariant::fromValue(*recording) : QVariant();
}
