// SPDX-License-Identifier: MIT
#pragma once

#include "chargestate.h"
#include "clock.h"
#include "completion.h"
#include "devicecandidate.h"
#include "deviceclient.h"
#include "deviceinfo.h"
#include "firmwareupdate.h"
#include "linkerror.h"
#include "protocoldetection.h"
#include "livereadings.h"
#include "v2client.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <optional>

// The one owner of the connection to the gauge: opens it from a transport through
// protocol detection, keeps the client, watches a v2 gauge's battery and accessory
// port, notices a lost link and, over Bluetooth, reconnects on its own. Views read
// its properties; records are replaced whole.
class ConnectionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool connected READ isConnected NOTIFY statusChanged)
    Q_PROPERTY(QVariant identity READ identityValue NOTIFY identityChanged)
    Q_PROPERTY(QVariant info READ infoValue NOTIFY infoChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(QString transportKind READ transportKindValue NOTIFY transportKindChanged)
    Q_PROPERTY(QVariant error READ errorValue NOTIFY errorChanged)
    Q_PROPERTY(QVariant periph READ periphValue NOTIFY periphChanged)
    Q_PROPERTY(QVariant charge READ chargeValue NOTIFY periphChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    // LiveState
    Q_PROPERTY(QVariant live READ liveValue NOTIFY liveChanged)
    // LiveRecording, or undefined when not recording
    Q_PROPERTY(QVariant recording READ recordingValue NOTIFY recordingChanged)
    Q_PROPERTY(FirmwareUpdate *firmwareUpdate READ firmwareUpdatePointer CONSTANT)

public:
    enum class Status { Disconnected, Connecting, Reconnecting, Connected };
    Q_ENUM(Status)

    // Opens a transport and answers its connected client (protocol detection).
    using Connector = std::function<QCoro::Task<DeviceClientPtr>(TransportPtr, Silence)>;

    static constexpr qint64 kReconnectWindowMs = 30000;
    static constexpr qint64 kReconnectPauseMs = 1000;
    static constexpr qint64 kRefreshMs = 60000;
    static constexpr qint64 kPeriphFollowUpMs = 6000;

    // `defaultReconnect` finds the gauge again for candidates without their own
    // (the serial port search).
    ConnectionManager(Clock &clock, Connector connector, DeviceCandidate::Reconnect defaultReconnect,
                      QObject *parent = nullptr);
    ~ConnectionManager() override;

    Status status() const { return m_status; }
    bool isConnected() const { return m_status == Status::Connected; }
    const std::optional<DeviceIdentity> &identity() const { return m_identity; }
    const V2ClientPtr &v2() const { return m_v2; }
    const std::optional<DeviceInfo> &info() const { return m_info; }
    QString label() const { return m_label; }
    std::optional<TransportKind> transportKind() const { return m_transportKind; }
    const std::optional<LinkError> &error() const { return m_error; }
    const std::optional<V2Fields> &periph() const { return m_periph; }
    std::optional<ChargeState> charge() const { return ChargeState::from(m_periph); }
    const DeviceClientPtr &client() const { return m_client; }
    bool listening() const { return m_listening; }
    const LiveState &live() const { return m_readings.state(); }
    const std::optional<LiveRecording> &recording() const { return m_readings.recording(); }
    // The firmware update's progress and result (firmware, busy, update, dismiss).
    FirmwareUpdate &firmwareUpdate() { return m_firmwareUpdate; }
    const FirmwareUpdate &firmwareUpdate() const { return m_firmwareUpdate; }

    // Closes the current connection first. Never fails: a failed attempt sets error().
    // Refused (error()) while a firmware transfer runs; after the firmware restart
    // it ends the wait for the gauge.
    QCoro::Task<> connect(TransportPtr transport, DeviceCandidate::Reconnect reconnect = {});
    // Stops a firmware update (its transfer, or the wait after the restart) and an
    // automatic reconnection, then disconnects, restoring the gauge.
    QCoro::Task<> disconnect();
    // Searches again for the remembered lost Bluetooth gauge; true when reconnected.
    QCoro::Task<bool> retryConnection(qint64 windowMs = kReconnectWindowMs);
    void cancelReconnect();
    // Reads a v2 gauge's information again; the identity stays as at connection.
    QCoro::Task<> refreshInfo();
    // Throws when there is no connection.
    QCoro::Task<> setTime(QDateTime local);
    // The gauge's clock as it reports it; nothing with protocol v1.
    QCoro::Task<std::optional<QString>> readTime();
    // For an action after which the gauge drops the link itself: no lost banner, no reconnection.
    QCoro::Task<> dropByDevice(std::function<QCoro::Task<>()> action);
    // Live readings from zero; listening() turns true once the gauge has started
    // them. Nothing without a connection; a failure leaves listening() false.
    QCoro::Task<> startListen();
    // listening() turns false at once, then the gauge stops. Nothing without a connection.
    QCoro::Task<> stopListen();
    // While listening to a v2 gauge: its measurement parameters read again; failures ignored.
    QCoro::Task<> refreshLiveParams();
    Q_INVOKABLE void resetStats();
    // Starts an empty recording now.
    Q_INVOKABLE void startRecording();
    // The recorded points, nothing when not recording; the recording ends.
    std::optional<RecordedLive> stopRecording();
    // The banner was closed.
    Q_INVOKABLE void clearError() { setError(std::nullopt); }
    // The banner's record; the connection menu reports its own failures here.
    void setError(std::optional<LinkError> error);

signals:
    void statusChanged();
    void identityChanged();
    void infoChanged();
    void labelChanged();
    void transportKindChanged();
    void errorChanged();
    void periphChanged();
    void listeningChanged();
    void liveChanged();
    void recordingChanged();
    // The connection closed while recording: the points so far, for saving.
    void recordingCut(const RecordedLive &recorded);

private:
    friend class FirmwareUpdate;

    struct LostLink
    {
        std::optional<QString> sn;
        bool live = false;
    };

    QCoro::Task<bool> open(TransportPtr transport, Status attempt, Silence silence = Silence::CommandLine);
    void adopt(const DeviceClientPtr &client);
    void watch(const V2ClientPtr &v2);
    void onPeriphEvent(const V2ClientPtr &v2, const V2Fields &fields);
    QCoro::Task<> refreshPeriph(V2ClientPtr v2);
    void onLive(const LiveEvent &event);
    void onClientDisconnect(const DeviceClientPtr &client, const CloseReason &reason);
    QCoro::Task<bool> reconnect(LostLink lost, qint64 windowMs);
    QCoro::Task<> reconnectInBackground(LostLink lost);
    QCoro::Task<> stopReconnect();
    QCoro::Task<> closeClient();
    void cleanUp();
    // The label of the latest transport, read again when the language changes.
    void readLabel();

    void setStatus(Status status);
    void setPeriph(std::optional<V2Fields> periph);
    void setListening(bool listening);
    void resetLive();
    QVariant identityValue() const;
    QVariant infoValue() const;
    QString transportKindValue() const;
    QVariant errorValue() const;
    QVariant periphValue() const;
    QVariant chargeValue() const;
    QVariant liveValue() const;
    QVariant recordingValue() const;
    FirmwareUpdate *firmwareUpdatePointer() { return &m_firmwareUpdate; }

    Clock &m_clock;
    Connector m_connector;
    DeviceCandidate::Reconnect m_defaultReconnect;
    DeviceCandidate::Reconnect m_reconnect;

    Status m_status = Status::Disconnected;
    std::optional<DeviceIdentity> m_identity;
    DeviceClientPtr m_client;
    V2ClientPtr m_v2;
    std::optional<DeviceInfo> m_info;
    QString m_label;
    std::weak_ptr<Transport> m_transport;
    std::optional<TransportKind> m_transportKind;
    std::optional<LinkError> m_error;
    std::optional<V2Fields> m_periph;
    bool m_listening = false;
    // From the start request to the stop request: readings the gauge sends after Stop are not counted.
    bool m_takingReadings = false;
    LiveReadings m_readings;

    std::optional<LostLink> m_lostLink;
    bool m_expectClose = false;
    QList<Remover> m_subscriptions;
    ClockTimer m_refreshTimer;
    ClockTimer m_periphFollowUp;
    CancelToken m_reconnectCancel;
    std::optional<Completion<>> m_reconnectRunning;
    FirmwareUpdate m_firmwareUpdate;
};
