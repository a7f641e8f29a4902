// SPDX-License-Identifier: MIT
// Qt Quick Tests of the device views (qml/tst_*.qml) over the shell's real stores.
#include "clock.h"
#include "demogauge.h"
#include "shellviewssetup.h"
#include "virtualgauge.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_DevicePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_StoragePlugin)

namespace {

SimOptions fastDemo()
{
    SimOptions options;
    options.liveRate = 50;
    return options;
}

QString writeFixture(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qUtf8Printable(file.fileName()));
    return file.fileName();
}

} // namespace

// The shell's set-up with the demo gauge in the connection menu (id "demo"), streaming
// fast, and the firmware page's files: firmwareFiles.bad (not an image) and
// firmwareFiles.image (one for the demo gauge, long enough to be cancelled while sent).
class DeviceViewsSetup : public ShellViewsSetup
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        ShellViewsSetup::qmlEngineAvailable(engine);
        services().connectionMenu.setDemoCandidate(m_demo.candidate());
        engine->rootContext()->setContextProperty(
            QStringLiteral("firmwareFiles"),
            QVariantMap{{QStringLiteral("bad"), writeFixture(m_files, QStringLiteral("notes.fwud"), "not hex")},
                        {QStringLiteral("image"), writeFixture(m_files, QStringLiteral("9.9.9.fwud"),
                                                               VirtualGauge::firmwareImage(QStringLiteral("VG-100"),
                                                                                           QStringLiteral("9.9.9"), 200000))}});
    }

private:
    DemoGauge m_demo{Clock::system(), fastDemo()};
    QTemporaryDir m_files;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_deviceviews, DeviceViewsSetup)

#include "tst_deviceviews.moc"
