#pragma once

#include "canceltoken.h"
#include "clock.h"
#include "deviceclient.h"
#include "firmwareprogress.h"

#include <QObject>
#include <QVariant>
#include <optional>

class ConnectionManager;

// The connection manager's firmware update: sends the image through the open
// client, restarts the gauge, waits for it to come back and keeps the progress
// and the result for the views. The link closing on the restart is expected:
// no lost-connection banner, no automatic reconnection.
class FirmwareUpdate : public QObject
{
    Q_OBJECT
    // FirmwareProgress, or undefined when no update is shown
    Q_PROPERTY(QVariant firmware READ firmwareValue NOTIFY firmwareChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static constexpr qint64 kRebootDropMs = 5000; // the link should drop this soon after the restart command
    static constexpr qint64 kFirstPauseMs = 3000; // before looking for the gauge again
    static constexpr qint64 kPauseMs = 2000;      // between the looks
    static constexpr qint64 kUsbWaitMs = 90000;   // the gauge's time to come back
    static constexpr qint64 kBleWaitMs = 120000;

    FirmwareUpdate(ConnectionManager &manager, Clock &clock);

    const std::optional<FirmwareProgress> &firmware() const { return m_firmware; }
    // An update runs: from its first phase until done.
    bool busy() const { return m_firmware && !m_firmware->isDone(); }

    // The whole update; the result is also kept in firmware(). Throws "not
    // connected" without a client; every later failure is an "error" result.
    QCoro::Task<FirmwareResult> update(QByteArray image, CancelToken cancel = {});
    // Forgets a finished update's result; nothing while one runs.
    Q_INVOKABLE void dismiss();

signals:
    void firmwareChanged();
    void busyChanged();

private:
    QCoro::Task<FirmwareResult> transferAndRestart(DeviceClientPtr client, QByteArray image, CancelToken cancel,
                                                   DeviceIdentity before, qint64 waitMs);
    QCoro::Task<> restart(DeviceClientPtr client);
    QCoro::Task<FirmwareResult> waitForGauge(DeviceIdentity before, qint64 waitMs, CancelToken cancel);
    QCoro::Task<std::optional<DeviceIdentity>> findGauge(std::optional<QString> serialId);
    void setPhase(const QString &phase, qint64 sent, qint64 total);
    void setFirmware(std::optional<FirmwareProgress> firmware);
    QVariant firmwareValue() const;

    ConnectionManager &m_manager;
    Clock &m_clock;
    std::optional<FirmwareProgress> m_firmware;
};
