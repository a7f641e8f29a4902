#include "connectionmenu.h"

ConnectionMenu::ConnectionMenu(ConnectionManager &manager, HostCommands &commands, Clock &clock, UiState &ui,
                               QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_commands(commands)
    , m_clock(clock)
    , m_ui(ui)
{
}

void ConnectionMenu::setBluetooth(BleCentral *central, std::optional<QString> unavailableReason)
{
    m_ble = central;
    m_bleUnavailable = std::move(unavailableReason);
}

void ConnectionMenu::setDemoCandidate(std::optional<DeviceCandidate> candidate)
{
    m_demo = std::move(candidate);
}
