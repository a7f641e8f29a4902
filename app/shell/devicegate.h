// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class ConnectionManager;
class UiState;

// Which view each device page shows for the gauge at hand, and the rule that a
// gauge in bootloader mode takes the Device workspace to its firmware page.
class DeviceGate : public QObject
{
    Q_OBJECT
    // Page id → "needDevice", "bootloader" (only firmware update works), "needV2"
    // (the page needs protocol v2) or "page".
    Q_PROPERTY(QVariantMap views READ views NOTIFY viewsChanged)
    // The settings page's groups: the gauge offers its settings over protocol v2.
    Q_PROPERTY(bool settingsAvailable READ settingsAvailable NOTIFY viewsChanged)

public:
    // What the pages know of the gauge.
    struct Gauge
    {
        bool connected = false;
        bool bootloader = false;
        bool v2 = false;
        QStringList caps;
    };

    DeviceGate(ConnectionManager &connection, UiState &ui, QObject *parent = nullptr);

    static QString viewFor(const QString &page, const Gauge &gauge);

    QVariantMap views() const { return m_views; }
    bool settingsAvailable() const { return m_settingsAvailable; }

signals:
    void viewsChanged();

private:
    Gauge gauge() const;
    void update();
    void followBootloader();

    ConnectionManager &m_connection;
    UiState &m_ui;
    QVariantMap m_views;
    bool m_settingsAvailable = false;
};
