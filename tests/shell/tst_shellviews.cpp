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

    Q_INVOKABLE void failConnecting(const QString &message) { m_connection.setError(LinkError::connectFailed(message)); }

private:
    ConnectionManager &m_connection;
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
    }

private:
    std::unique_ptr<LinkFixture> m_link;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_shellviews, ShellViewsTestSetup)

#include "tst_shellviews.moc"
