// SPDX-License-Identifier: MIT
#pragma once

#include "clock.h"
#include "devicecandidate.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <optional>

class BleCentral;
class ConnectionManager;
class HostCommands;
class UiState;

// The state behind the header's connection control: the menu of USB ports and
// Bluetooth gauges, scanning, and connecting from an entry.
class ConnectionMenu : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // Entries as maps: id, label, detail, likely, rssi (null when unknown), signal ("strong", "medium", "weak" or "").
    Q_PROPERTY(QVariantList serialCandidates READ serialCandidatesValue NOTIFY serialCandidatesChanged)
    Q_PROPERTY(QVariantList bluetoothCandidates READ bluetoothCandidatesValue NOTIFY bluetoothCandidatesChanged)
    Q_PROPERTY(bool serialLoading READ serialLoading NOTIFY serialLoadingChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(bool adapterOff READ adapterOff NOTIFY adapterOffChanged)
    // False on a computer without a usable Bluetooth adapter or service: nothing to scan.
    Q_PROPERTY(bool bluetoothAvailable READ bluetoothAvailable NOTIFY bluetoothAvailableChanged)
    Q_PROPERTY(bool scanGuard READ scanGuard NOTIFY scanGuardChanged)

public:
    static constexpr qint64 kScanWindowMs = 5000;

    ConnectionMenu(ConnectionManager &manager, HostCommands &commands, Clock &clock, UiState &ui,
                   QObject *parent = nullptr);
    ~ConnectionMenu() override;

    // Bluetooth through `central`; without one there is no Bluetooth to scan.
    void setBluetooth(BleCentral *central);
    // An extra entry listed with the USB ports (the demo gauge).
    void setDemoCandidate(std::optional<DeviceCandidate> candidate);

    bool isOpen() const { return m_open; }
    const QList<DeviceCandidate> &serialCandidates() const { return m_serial; }
    const QList<DeviceCandidate> &bluetoothCandidates() const { return m_bluetooth; }
    bool serialLoading() const { return m_serialLoading; }
    bool scanning() const { return m_scanning; }
    bool adapterOff() const { return m_adapterOff; }
    bool bluetoothAvailable() const { return m_ble != nullptr; }
    bool scanGuard() const { return m_scanGuard; }

    // Opening refreshes the ports and starts a Bluetooth scan.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void close();
    Q_INVOKABLE void refreshPorts();
    Q_INVOKABLE void scan();
    // Closes the menu and connects to the entry with `id`.
    Q_INVOKABLE void connectTo(const QString &id);
    // The control's buttons: ends the connection or a running reconnection, and
    // the banner's "Reconnect".
    Q_INVOKABLE void disconnectDevice();
    Q_INVOKABLE void retryConnection();

    // The awaitable forms of the operations above.
    QCoro::Task<> loadPorts();
    // Nothing while a scan runs or is being started, or without Bluetooth.
    QCoro::Task<> startScan();
    QCoro::Task<> connectCandidate(QString id);

signals:
    void openChanged();
    void serialCandidatesChanged();
    void bluetoothCandidatesChanged();
    void serialLoadingChanged();
    void scanningChanged();
    void adapterOffChanged();
    void bluetoothAvailableChanged();
    void scanGuardChanged();

private:
    void setOpen(bool open);
    void setSerialCandidates(QList<DeviceCandidate> candidates);
    void setBluetoothCandidates(QList<DeviceCandidate> candidates);
    void setSerialLoading(bool loading);
    void setScanning(bool scanning);
    void setAdapterOff(bool off);
    void setScanGuard(bool guard);
    void reportFailure(const std::exception_ptr &failure);
    QVariantList serialCandidatesValue() const;
    QVariantList bluetoothCandidatesValue() const;

    ConnectionManager &m_manager;
    HostCommands &m_commands;
    Clock &m_clock;
    UiState &m_ui;
    BleCentral *m_ble = nullptr;
    std::optional<DeviceCandidate> m_demo;

    bool m_open = false;
    QList<DeviceCandidate> m_serial;
    QList<DeviceCandidate> m_bluetooth;
    bool m_serialLoading = false;
    int m_portsRun = 0;
    bool m_scanning = false;
    bool m_adapterOff = false;
    bool m_scanGuard = false;
    ClockTimer m_scanWindow;
};
