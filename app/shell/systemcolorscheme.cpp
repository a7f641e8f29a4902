// SPDX-License-Identifier: MIT
#include "systemcolorscheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read() answers the value wrapped in one or two variants, depending on the portal's version.
QVariant unwrap(QVariant value)
{
    // At most three QDBusVariant layers are removed; a plain value passes through unchanged.
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent)
{
}

void SystemColorScheme::followDesktop(QDBusConnection bus)
{
    // Without a bus nothing is connected, and the preference stays at light.
    if (!bus.isConnected())
        return;
    // The whole message, so that no argument type has to be looked up by name.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));

    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kNamespace << kKey;
    // The watcher's parent is this object, so a reply still pending dies with it. The handler's
    // deleteLater frees it once the reply has finished.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // Error replies, such as when no portal answers, are ignored and the current value stays.
        if (reply.type() == QDBusMessage::ReplyMessage)
            applyPortalValue(reply.arguments().value(0));
    });
}

void SystemColorScheme::setPrefersDark(bool dark)
{
    if (m_prefersDark == dark)
        return;
    m_prefersDark = dark;
    emit prefersDarkChanged();
}

void SystemColorScheme::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // SettingChanged carries namespace, key and value; changes to any other setting are ignored.
    if (args.size() == 3 && args[0].toString() == kNamespace && args[1].toString() == kKey)
        applyPortalValue(args[2]);
}

void SystemColorScheme::applyPortalValue(const QVariant &value)
{
    // 0 no preference, 1 prefer dark, 2 prefer light.
    setPrefersDark(unwrap(value).toUInt() == 1);
}
