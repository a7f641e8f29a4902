// SPDX-License-Identifier: MIT
// Qt Quick Tests of the storage views (qml/tst_*.qml) over the shell's real stores,
// a folder source in a temporary folder and the demo gauge.
#include "clock.h"
#include "demogauge.h"
#include "shellviewssetup.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_DevicePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_StoragePlugin)

// The tests' hands on the disk and the native dialogs; paths are relative to the
// harness's temporary folder.
class StorageFixture : public QObject
{
    Q_OBJECT

public:
    explicit StorageFixture(CommandHarness &host)
        : m_host(host)
    {
    }

    Q_INVOKABLE QString path(const QString &relative) const { return m_host.path(relative); }
    Q_INVOKABLE void put(const QString &relative, const QByteArray &content) const { m_host.put(relative, content); }
    Q_INVOKABLE QByteArray content(const QString &relative) const { return m_host.content(relative); }
    Q_INVOKABLE QString text(const QString &relative) const { return QString::fromUtf8(m_host.content(relative)); }
    Q_INVOKABLE bool exists(const QString &relative) const { return QFile::exists(m_host.path(relative)); }
    Q_INVOKABLE QStringList entries(const QString &relative) const
    {
        return QDir(m_host.path(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    Q_INVOKABLE void makeDir(const QString &relative) const { QDir().mkpath(m_host.path(relative)); }
    Q_INVOKABLE void removeDir(const QString &relative) const { QDir(m_host.path(relative)).removeRecursively(); }
    // The next folder or save dialog answers this path (relative), or cancels for "".
    Q_INVOKABLE void scriptFolder(const QString &relative)
    {
        m_host.dialogs().scriptFolder(relative.isEmpty() ? std::nullopt : std::optional(m_host.path(relative)));
    }
    Q_INVOKABLE void scriptSaveFile(const QString &relative)
    {
        m_host.dialogs().scriptSaveFile(relative.isEmpty() ? std::nullopt : std::optional(m_host.path(relative)));
    }
    Q_INVOKABLE QStringList suggestedNames() const { return m_host.dialogs().suggestedNames(); }
    // The addresses the host handed to the desktop to open.
    Q_INVOKABLE QStringList launched() const { return m_host.launched(); }

private:
    CommandHarness &m_host;
};

class StorageViewsSetup : public ShellViewsSetup
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        ShellViewsSetup::qmlEngineAvailable(engine);
        services().connectionMenu.setDemoCandidate(m_demo.candidate());
        m_fixture = std::make_unique<StorageFixture>(host());
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture.get());
    }

private:
    DemoGauge m_demo{Clock::system()};
    std::unique_ptr<StorageFixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_storageviews, StorageViewsSetup)

#include "tst_storageviews.moc"
