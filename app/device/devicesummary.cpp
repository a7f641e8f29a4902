// SPDX-License-Identifier: MIT
#include "devicesummary.h"

#include "connectionmanager.h"
#include "detachedtask.h"
#include "format.h"
#include "localization.h"

namespace {

// Below 20 % the battery is low and warns unless charging; from 80 % up its icon is full.
constexpr int kLowPercent = 20;
constexpr int kFullPercent = 80;

// kDash fills missing row values; kJoin separates parts within one value.
const QString kDash = QStringLiteral("\u2014");
const QString kJoin = QStringLiteral(" \u00b7 ");

QString orMark(const QString &text, const QString &mark)
{
    return text.isEmpty() ? mark : text;
}

QString batteryIcon(int percent, const QString &state)
{
    // Checked in order: charging wins over any level, then done or ≥ 80 % is full, then below 20 %
    // low, else half; 85 % while charging gives charging, 15 % gives low, 50 % half.
    if (state == u"charging")
        return QStringLiteral("charging");
    if (state == u"done" || percent >= kFullPercent)
        return QStringLiteral("full");
    return percent < kLowPercent ? QStringLiteral("low") : QStringLiteral("half");
}

QString batteryTooltip(int percent, std::optional<int> millivolts, const std::optional<ChargeState> &charge)
{
    const QString state = charge ? charge->state : QString();
    const QVariantMap vars{{QStringLiteral("percent"), percent}};
    if (state == u"charging") {
        QString text = translate(QStringLiteral("device.batteryCharging"), vars);
        // A charging tooltip gains a second line with the current limit only when one is reported.
        if (charge->limitMa)
            text += u'\n' + translate(QStringLiteral("device.chargeLimit"), {{QStringLiteral("ma"), *charge->limitMa}});
        return text;
    }
    if (state == u"done")
        return translate(QStringLiteral("device.batteryDone"), vars);
    // Any charger state other than ready, charging or done, including faults and unknown states,
    // is reported as an issue with its text.
    if (charge && state != u"ready") {
        return translate(QStringLiteral("device.batteryChargeIssue"),
                         {{QStringLiteral("percent"), percent}, {QStringLiteral("state"), DeviceSummary::chargeStateText(state)}});
    }
    // With no charger record, or a ready charger, the tooltip shows millivolts when known.
    if (millivolts)
        return translate(QStringLiteral("device.batteryMv"), {{QStringLiteral("percent"), percent}, {QStringLiteral("mv"), *millivolts}});
    return translate(QStringLiteral("device.battery"), vars);
}

QString accessoryIcon(const QString &conn)
{
    if (conn == u"periph_light")
        return QStringLiteral("flashlight");
    if (conn == u"periph_pyro")
        return QStringLiteral("thermometer");
    if (conn == u"periph_fault")
        return QStringLiteral("warning");
    // Every other accessory connection gets the generic icon.
    return QStringLiteral("accessory");
}

QVariantMap row(const QString &label, const QString &value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

QString protocolText(const DeviceIdentity &identity, const std::optional<DeviceInfo> &info)
{
    // Information exists only for protocol v2, so its presence chooses the v2 text; otherwise the
    // identity's CLI version, or 1.x without one.
    if (info)
        return QStringLiteral("v2 (CLI %1, proto %2)").arg(info->cli, info->proto);
    return identity.cliVersion.isEmpty() ? QStringLiteral("1.x") : QStringLiteral("CLI v") + identity.cliVersion;
}

QString batteryText(const DeviceInfo &info)
{
    // Requires info.bat to be set; 87 % with 3712 mV gives 87% · 3.71 V.
    QString text = QString::number(*info.bat) + u'%';
    if (info.batMv)
        text += kJoin + QString::number(*info.batMv / 1000.0, 'f', 2) + QStringLiteral(" V");
    return text;
}

QString chargeText(const ChargeState &charge)
{
    QStringList parts{DeviceSummary::chargeStateText(charge.state)};
    if (charge.limitMa)
        parts.append(translate(QStringLiteral("service.chargeLimit"), {{QStringLiteral("ma"), *charge.limitMa}}));
    // The lost count is appended only when it is present and not zero.
    if (charge.lost.value_or(0) != 0)
        parts.append(translate(QStringLiteral("service.chargeLost"), {{QStringLiteral("n"), *charge.lost}}));
    return parts.join(kJoin);
}

// The rows only a protocol v2 gauge's information gives.
void appendInfoRows(QVariantList &rows, const DeviceInfo &info, const std::optional<ChargeState> &charge)
{
    // Storage is shown only when the total is known, with a missing free size counted as 0.
    if (info.fsTotal) {
        rows.append(row(translate(QStringLiteral("service.storage")),
                        translate(QStringLiteral("service.free"), {{QStringLiteral("free"), formatSize(info.fsFree.value_or(0))},
                                                                   {QStringLiteral("total"), formatSize(*info.fsTotal)}})));
    }
    if (info.bat)
        rows.append(row(translate(QStringLiteral("service.battery")), batteryText(info)));
    if (charge)
        rows.append(row(translate(QStringLiteral("service.charge")), chargeText(*charge)));
    // The USB drive row is always added, on or off.
    rows.append(row(translate(QStringLiteral("service.usbDrive")),
                    translate(info.msc ? QStringLiteral("service.on") : QStringLiteral("service.off"))));
}

} // namespace

DeviceSummary::DeviceSummary(ConnectionManager &manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    // Any of these changes can alter the badge or rows, so each rebuilds both.
    for (const auto signal : {&ConnectionManager::identityChanged, &ConnectionManager::infoChanged, &ConnectionManager::periphChanged})
        connect(&m_manager, signal, this, &DeviceSummary::update);
    // Texts are translated when built, so a locale change must rebuild them too.
    connect(&Localization::instance(), &Localization::localeChanged, this, &DeviceSummary::update);
    // Builds once at once so the properties hold data before any signal arrives.
    update();
}

void DeviceSummary::refresh()
{
    startDetached(m_manager.refreshInfo());
}

QVariantMap DeviceSummary::badgeOf(const DeviceIdentity &identity, const std::optional<DeviceInfo> &info,
                                   const std::optional<V2Fields> &periph)
{
    // Missing identity fields show as ? in the badge, while the rows use a dash.
    const QString unknown = QStringLiteral("?");
    // The bootloader text is empty unless the gauge is in its bootloader, and battery stays null
    // until info reports a percentage.
    QVariantMap badge{
        {QStringLiteral("bootloader"), identity.isBootloader() ? translate(QStringLiteral("device.bootloader"),
                                                                           {{QStringLiteral("version"), orMark(identity.bootVersion, unknown)}})
                                                               : QString()},
        {QStringLiteral("model"), orMark(identity.device, unknown)},
        {QStringLiteral("serial"), translate(QStringLiteral("device.serial"), {{QStringLiteral("serial"), orMark(identity.serialId, unknown)}})},
        {QStringLiteral("fw"), translate(QStringLiteral("device.fw"), {{QStringLiteral("version"), orMark(identity.fwVersion, unknown)}})},
        {QStringLiteral("battery"), QVariant::fromValue(nullptr)},
        {QStringLiteral("accessory"), accessoryOf(periph)},
    };
    if (info && info->bat)
        badge[QStringLiteral("battery")] = batteryOf(*info->bat, info->batMv, ChargeState::from(periph));
    return badge;
}

QVariantMap DeviceSummary::batteryOf(int percent, std::optional<int> millivolts, const std::optional<ChargeState> &charge)
{
    const QString state = charge ? charge->state : QString();
    // Warns for a charger fault or an i2c_err state, or when below 20 % and not charging: 15 %
    // while charging does not warn unless the charger faults.
    const bool chargerWarns = charge && (charge->isFault() || state == u"i2c_err");
    return {
        {QStringLiteral("percent"), percent},
        {QStringLiteral("icon"), batteryIcon(percent, state)},
        {QStringLiteral("warn"), chargerWarns || (percent < kLowPercent && state != u"charging")},
        {QStringLiteral("tooltip"), batteryTooltip(percent, millivolts, charge)},
    };
}

QVariant DeviceSummary::accessoryOf(const std::optional<V2Fields> &periph)
{
    static const QStringList accessories{
        QStringLiteral("periph_led"),  QStringLiteral("periph_light"), QStringLiteral("periph_encoder"),
        QStringLiteral("periph_uart"), QStringLiteral("periph_emi"),   QStringLiteral("periph_pyro"),
        QStringLiteral("periph_unknown"), QStringLiteral("periph_fault"),
    };
    const QString conn = periph ? periph->value(QStringLiteral("conn")) : QString();
    // A missing periph, an empty conn or an unlisted connection gives null, so no accessory is
    // shown.
    if (!accessories.contains(conn))
        return QVariant::fromValue(nullptr);
    // The gauge's own accessory name wins; otherwise the translated name for the connection.
    const QString name = v2Text(*periph, QStringLiteral("acc_name")).value_or(translate(QStringLiteral("periph.") + conn));
    return QVariantMap{
        {QStringLiteral("name"), name},
        {QStringLiteral("icon"), accessoryIcon(conn)},
        {QStringLiteral("warn"), conn == u"periph_fault"},
        {QStringLiteral("tooltip"), translate(QStringLiteral("device.acc"), {{QStringLiteral("name"), name}})},
    };
}

QVariantList DeviceSummary::rowsOf(const DeviceIdentity &identity, const std::optional<DeviceInfo> &info,
                                   const std::optional<ChargeState> &charge)
{
    const QString bootloader = QStringLiteral("Bootloader");
    QVariantList rows{
        row(translate(QStringLiteral("service.model")), orMark(identity.device, kDash)),
        row(QStringLiteral("SN"), orMark(identity.serialId, kDash)),
    };
    if (!identity.hwVersion.isEmpty())
        rows.append(row(translate(QStringLiteral("service.hw")), identity.hwVersion));
    // A gauge in its bootloader shows only the boot version; running firmware shows its version,
    // any boot version and the protocol.
    if (identity.isBootloader()) {
        rows.append(row(bootloader, orMark(identity.bootVersion, kDash)));
    } else {
        rows.append(row(translate(QStringLiteral("service.fw")), orMark(identity.fwVersion, kDash)));
        if (!identity.bootVersion.isEmpty())
            rows.append(row(bootloader, identity.bootVersion));
        rows.append(row(translate(QStringLiteral("service.protocol")), protocolText(identity, info)));
    }
    // The charger's record comes only from a protocol v2 gauge, with its information.
    if (info)
        appendInfoRows(rows, *info, charge);
    return rows;
}

QString DeviceSummary::chargeStateText(const QString &state)
{
    static const QStringList known{
        QStringLiteral("ready"),    QStringLiteral("charging"),   QStringLiteral("done"),    QStringLiteral("fault"),
        QStringLiteral("vbus_ovp"), QStringLiteral("sleep"),      QStringLiteral("poor_input"), QStringLiteral("bat_ovp"),
        QStringLiteral("thermal"),  QStringLiteral("timer"),      QStringLiteral("no_battery"), QStringLiteral("config_lost"),
        QStringLiteral("i2c_err"),
    };
    // Known states get a translated text; any other state is shown as received.
    return known.contains(state) ? translate(QStringLiteral("chg.") + state) : state;
}

void DeviceSummary::update()
{
    const std::optional<DeviceIdentity> &identity = m_manager.identity();
    // Without an identity the badge is null and the rows are empty.
    m_badge = identity ? QVariant(badgeOf(*identity, m_manager.info(), m_manager.periph())) : QVariant::fromValue(nullptr);
    m_rows = identity ? rowsOf(*identity, m_manager.info(), m_manager.charge()) : QVariantList();
    // Refreshing needs both a known gauge and a v2 client, since info is read through v2.
    m_canRefresh = identity && m_manager.v2();
    emit changed();
}
