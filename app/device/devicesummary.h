// SPDX-License-Identifier: MIT
#pragma once

#include "chargestate.h"
#include "deviceidentity.h"
#include "deviceinfo.h"
#include "v2line.h"

#include <QObject>
#include <QVariant>
#include <optional>

class ConnectionManager;

// What the header's device badge and the device details panel show of the
// connected gauge, in the interface language; recomputed whenever the
// connection's identity, information or accessory record or the language changes.
class DeviceSummary : public QObject
{
    Q_OBJECT
    // {bootloader, model, serial, fw, battery, accessory}, or null without an identity;
    // see badgeOf().
    Q_PROPERTY(QVariant badge READ badge NOTIFY changed)
    // The details panel's [{label, value}]; empty without an identity.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The gauge's information can be read again (protocol v2).
    Q_PROPERTY(bool canRefresh READ canRefresh NOTIFY changed)

public:
    explicit DeviceSummary(ConnectionManager &manager, QObject *parent = nullptr);

    QVariant badge() const { return m_badge; }
    QVariantList rows() const { return m_rows; }
    bool canRefresh() const { return m_canRefresh; }

    // Reads the gauge's information again; a failure leaves it as it was.
    Q_INVOKABLE void refresh();

    // bootloader: "Bootloader v…" in bootloader mode, else empty; model, serial
    // ("SN …") and fw ("FW …") with "?" for what is missing; battery and accessory
    // as below, null when not shown.
    static QVariantMap badgeOf(const DeviceIdentity &identity, const std::optional<DeviceInfo> &info,
                               const std::optional<V2Fields> &periph);
    // {percent, icon ("charging", "full", "half" or "low"), warn, tooltip (one or two lines)}.
    static QVariantMap batteryOf(int percent, std::optional<int> millivolts, const std::optional<ChargeState> &charge);
    // {name, icon, warn, tooltip}, or null when nothing known is plugged in.
    static QVariant accessoryOf(const std::optional<V2Fields> &periph);
    static QVariantList rowsOf(const DeviceIdentity &identity, const std::optional<DeviceInfo> &info,
                               const std::optional<ChargeState> &charge);
    // The charger state's text; an unknown state is its own text.
    static QString chargeStateText(const QString &state);

signals:
    void changed();

private:
    void update();

    ConnectionManager &m_manager;
    QVariant m_badge;
    QVariantList m_rows;
    bool m_canRefresh = false;
};
