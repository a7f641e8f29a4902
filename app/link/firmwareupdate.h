// SPDX-License-Identifier: MIT
#pragma once

#include "canceltoken.h"
#include "clock.h"
#include "completion.h"
#include "deviceclient.h"
#include "firmwareprogress.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <optional>

class ConnectionManager;

// The connection manager's firmware update: sends the image through the open
// client, restarts the gauge, waits for it to come back and keeps the progress
// and the result for the views. The link closing on the restart is expected:
// no lost-connection banner, no automatic reconnection. Only the gauge that was
// updated counts as back: another one answering in its place is let go.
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
    // The gauge has been told to restart: the running update only waits for it now.
    bool restarting() const;

    // The whole update; the result is also kept in firmware(). Throws "not
    // connected" without a client and refuses to start while another update
    // runs; every later failure is an "error" result. Cancelling stops the
    // transfer at its next check, or the wait after the restart ("interrupted").
    QCoro::Task<FirmwareResult> update(QByteArray image, CancelToken cancel = {});
    // Cancels a running update and returns once it has ended; nothing without one.
    QCoro::Task<> stop();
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
    // A pause between looks for the gauge that stop() ends early.
    QCoro::Task<> pause(qint64 ms);
    void finish(FirmwareResult result);
    void setPhase(const QString &phase, qint64 sent, qint64 total);
    void setFirmware(std::optional<FirmwareProgress> firmware);
    QVariant firmwareValue() const;

    ConnectionManager &m_manager;
    Clock &m_clock;
    std::optional<FirmwareProgress> m_firmware;
    CancelToken m_cancel;               // the running update's
    std::optional<Completion<>> m_wake; // ends the running pause
    QList<Completion<>> m_ended;        // stop() calls waiting for the end
};
