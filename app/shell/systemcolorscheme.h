// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;

// The desktop's colour-scheme preference. Starts with no preference (light);
// followDesktop() reads and watches the XDG desktop portal's setting, and tests
// set the preference directly.
class SystemColorScheme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool prefersDark READ prefersDark NOTIFY prefersDarkChanged)

public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    // Reads the portal's "color-scheme" asynchronously and listens for its changes;
    // quietly stays as it is without a bus or portal.
    void followDesktop(QDBusConnection bus = QDBusConnection::sessionBus());

    bool prefersDark() const { return m_prefersDark; }
    void setPrefersDark(bool dark);

signals:
    void prefersDarkChanged();

private slots:
    void onSettingChanged(const QDBusMessage &message);

private:
    void applyPortalValue(const QVariant &value);

    bool m_prefersDark = false;
};
