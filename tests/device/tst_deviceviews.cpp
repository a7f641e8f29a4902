// Qt Quick Tests of the device views (qml/tst_*.qml) over the shell's real stores.
#include "clock.h"
#include "demogauge.h"
#include "shellviewssetup.h"

#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_DevicePlugin)

namespace {

SimOptions fastDemo()
{
    SimOptions options;
    options.liveRate = 50;
    return options;
}

} // namespace

// The shell's set-up with the demo gauge in the connection menu (id "demo"), streaming fast.
class DeviceViewsSetup : public ShellViewsSetup
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        ShellViewsSetup::qmlEngineAvailable(engine);
        services().connectionMenu.setDemoCandidate(m_demo.candidate());
    }

private:
    DemoGauge m_demo{Clock::system(), fastDemo()};
};

QUICK_TEST_MAIN_WITH_SETUP(tst_deviceviews, DeviceViewsSetup)

#include "tst_deviceviews.moc"
