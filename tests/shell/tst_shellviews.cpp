// SPDX-License-Identifier: MIT
// Qt Quick Tests of the shell's views (qml/tst_*.qml) over real stores.
#include "linkerror.h"
#include "shellviewssetup.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>
#include <memory>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_DevicePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_StoragePlugin)

// The tests' hand on the connection: a failed attempt, as a port that does not
// open leaves it.
class LinkFixture : public QObject
{
    Q_OBJECT

public:
    explicit LinkFixture(ConnectionManager &connection)
        : m_connection(connection)
    {
    }

    Q_INVOKABLE void failConnecting(const QString &message) { m_connection.setError(LinkError::connectFailed(AppError(message))); }

private:
    ConnectionManager &m_connection;
};

// The tests' hands on the host's file dialogs; paths are relative to the harness's
// temporary folder.
class HostDialogsFixture : public QObject
{
    Q_OBJECT

public:
    explicit HostDialogsFixture(CommandHarness &host)
        : m_host(host)
    {
    }

    // Writes the file and answers its full path.
    Q_INVOKABLE QString put(const QString &relative, const QByteArray &content) const
    {
        m_host.put(relative, content);
        return m_host.path(relative);
    }
    // The next open dialog answers this file (relative), or cancels for "".
    Q_INVOKABLE void scriptOpenFile(const QString &relative)
    {
        m_host.dialogs().scriptOpenFile(relative.isEmpty() ? std::nullopt : std::optional(m_host.path(relative)));
    }
    Q_INVOKABLE QStringList openRequests() const { return m_host.dialogs().openRequests(); }

private:
    CommandHarness &m_host;
};

class ShellViewsTestSetup : public ShellViewsSetup
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        ShellViewsSetup::qmlEngineAvailable(engine);
        m_link = std::make_unique<LinkFixture>(services().connection);
        engine->rootContext()->setContextProperty(QStringLiteral("link"), m_link.get());
        m_dialogs = std::make_unique<HostDialogsFixture>(host());
        engine->rootContext()->setContextProperty(QStringLiteral("hostDialogs"), m_dialogs.get());
    }

private:
    std::unique_ptr<LinkFixture> m_link;
    std::unique_ptr<HostDialogsFixture> m_dialogs;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_shellviews, ShellViewsTestSetup)

#include "tst_shellviews.moc"
