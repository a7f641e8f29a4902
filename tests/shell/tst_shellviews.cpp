// Qt Quick Tests of the shell's views (qml/tst_*.qml) over real stores.
#include "appservices.h"
#include "clock.h"
#include "commandharness.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>
#include <memory>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)

class ShellViewsSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The module's files live under qrc:/Velmora/Shell.
        engine->addImportPath(QStringLiteral("qrc:/"));
        m_services = std::make_unique<AppServices>(m_host.commands(), Clock::system(), nullptr);
        m_services->provideToQml();
    }

private:
    CommandHarness m_host;
    std::unique_ptr<AppServices> m_services;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_shellviews, ShellViewsSetup)

#include "tst_shellviews.moc"
