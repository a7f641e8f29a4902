// SPDX-License-Identifier: MIT
#include "devicegate.h"

#include "connectionmanager.h"
#include "uistate.h"

// Any change of link status, identity or protocol info recomputes the page views. The braced list
// only compiles because the three signals share one signature.
DeviceGate::DeviceGate(ConnectionManager &connection, UiState &ui, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_ui(ui)
{
    for (auto changed : {&ConnectionManager::statusChanged, &ConnectionManager::identityChanged, &ConnectionManager::infoChanged})
        connect(&connection, changed, this, &DeviceGate::update);
    // Direct, so a gauge that restarts into bootloader mode while the Device workspace is already
    // shown moves to the firmware page at once.
    connect(&connection, &ConnectionManager::identityChanged, this, &DeviceGate::followBootloader);
    // Once the call that showed the Device workspace (go() with its page) has ended.
    connect(&ui, &UiState::workspaceChanged, this, &DeviceGate::followBootloader, Qt::QueuedConnection);
    // Fills the views before any signal arrives; m_views starts empty, so this first run emits
    // viewsChanged when the device pages exist.
    update();
}

// The checks run in order and the first match wins: no link beats bootloader, and bootloader beats
// protocol checks. Example: connected, not bootloader, v2 with caps ["cfg"] gives "page" for
// params; the same caps over v1 give "needV2".
QString DeviceGate::viewFor(const QString &page, const Gauge &gauge)
{
    if (!gauge.connected)
        return QStringLiteral("needDevice");
    if (gauge.bootloader)
        return page == QLatin1String("firmware") ? QStringLiteral("page") : QStringLiteral("bootloader");
    if (page == QLatin1String("params")) {
        const bool offered = gauge.caps.contains(QStringLiteral("speed")) || gauge.caps.contains(QStringLiteral("probe"))
            || gauge.caps.contains(QStringLiteral("cfg"));
        return gauge.v2 && offered ? QStringLiteral("page") : QStringLiteral("needV2");
    }
    return QStringLiteral("page");
}

DeviceGate::Gauge DeviceGate::gauge() const
{
    Gauge gauge;
    gauge.connected = m_connection.isConnected();
    // The identity can be absent, so it is tested before its mode is read.
    gauge.bootloader = m_connection.identity() && m_connection.identity()->mode == QLatin1String("bootloader");
    gauge.v2 = m_connection.info().has_value();
    if (gauge.v2)
        gauge.caps = m_connection.info()->capsList();
    return gauge;
}

void DeviceGate::update()
{
    const Gauge now = gauge();
    QVariantMap views;
    for (const QString &page : UiState::devicePages())
        views.insert(page, viewFor(page, now));
    const bool settingsAvailable = now.v2 && now.caps.contains(QStringLiteral("cfg"));
    // Emits only on a real change, so a signal that leaves every view as it was does not make the
    // views rebind.
    if (views == m_views && settingsAvailable == m_settingsAvailable)
        return;
    m_views = views;
    m_settingsAvailable = settingsAvailable;
    emit viewsChanged();
}

void DeviceGate::followBootloader()
{
    // Acts only while the Device workspace is current; elsewhere a bootloader gauge leaves the
    // chosen page alone.
    if (!gauge().bootloader || m_ui.workspace() != QLatin1String("device"))
        return;
    m_ui.setDevicePage(QStringLiteral("firmware"));
    m_ui.setDeviceMenu(false);
}
