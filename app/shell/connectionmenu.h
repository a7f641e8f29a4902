#pragma once

#include "devicecandidate.h"

#include <QObject>
#include <optional>

class BleCentral;
class Clock;
class ConnectionManager;
class HostCommands;
class UiState;

// The state behind the header's connection control: the menu of USB ports and
// Bluetooth gauges, scanning, and connecting from an entry.
class ConnectionMenu : public QObject
{
    Q_OBJECT

public:
    ConnectionMenu(ConnectionManager &manager, HostCommands &commands, Clock &clock, UiState &ui,
                   QObject *parent = nullptr);

    // Bluetooth through `central`; without one, scans fail with `unavailableReason`.
    void setBluetooth(BleCentral *central, std::optional<QString> unavailableReason);
    // An extra entry listed with the USB ports (the demo gauge).
    void setDemoCandidate(std::optional<DeviceCandidate> candidate);

private:
    ConnectionManager &m_manager;
    HostCommands &m_commands;
    Clock &m_clock;
    UiState &m_ui;
    BleCentral *m_ble = nullptr;
    std::optional<QString> m_bleUnavailable;
    std::optional<DeviceCandidate> m_demo;
};
