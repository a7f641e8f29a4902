// SPDX-License-Identifier: MIT
#include "hostcommands.h"
#include "hosterror.h"
#include "keyvaluestore.h"
#include "openlink.h"
#include "settingsstore.h"
#include "systemcolorscheme.h"
#include "theme.h"
#include "userguide.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

namespace {

const QString kSettingsKey = QStringLiteral("vlm.settings");

// The desktop portal's settings interface as the desktop answers it: Read wraps
// the value in two variants, as portals before version 2 do.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Keeps the connection so that change() emits its signal on the same bus the portal object is
    // registered on.
    explicit FakePortal(QDBusConnection bus)
        : m_bus(bus)
    {
    }

    // The value Read answers for the appearance color-scheme key; the tests use 1 to mean prefer
    // dark and 2 to mean prefer light, as the portal's settings standard numbers them.
    uint colorScheme = 0;

    // Stores the value before sending SettingChanged, so a Read made after the signal answers the
    // new value. The signal carries the value wrapped in one variant, not two as Read does.
    void change(uint value)
    {
        colorScheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
            QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

public slots:
    // Only the appearance namespace's color-scheme key answers a number. Any other namespace or
    // key answers an empty string, still wrapped in two variants.
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    }

private:
    QDBusConnection m_bus;
};

// A private session bus for one test.
class PrivateBus
{
public:
    // The address stays empty when dbus-daemon cannot be found or prints nothing within 5 s, and
    // the test then skips. With --print-address the daemon's first output line is the bus address.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon,
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (m_daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    // Drops the named "portal" and "app" connections before the daemon ends. Qt hands back an
    // existing connection when the same name is asked for again, so this lets a later test connect
    // to a new daemon under those names.
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QString address;

private:
    QProcess m_daemon;
};

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a stored JSON text and the values expected after loading. A null text means the
    // key is absent. Defaults are theme "system" and tolerance off with a range of 900 to 1100.
    // Each field is taken on its own and falls back to its default when it is missing or
    // malformed.
    void loadsOverTheDefaults_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::newRow("nothing stored") << QString() << "system" << false << 900 << 1100;
        QTest::newRow("only a tolerance min") << R"({"tolerance":{"min":500}})" << "system" << false << 500 << 1100;
        QTest::newRow("full record") << R"({"theme":"dark","tolerance":{"enabled":true,"min":850,"max":1250}})"
                                     << "dark" << true << 850 << 1250;
        // Any string is kept as the theme; an unknown name is not replaced by the default.
        QTest::newRow("theme not validated") << R"({"theme":"sepia"})" << "sepia" << false << 900 << 1100;
        QTest::newRow("bad JSON") << R"({"theme":"dark",)" << "system" << false << 900 << 1100;
        QTest::newRow("not an object") << R"(["dark"])" << "system" << false << 900 << 1100;
        // Each wrong-typed field keeps its default. The string "5" is not parsed as a number.
        QTest::newRow("fields of the wrong type") << R"({"theme":1,"tolerance":{"enabled":"yes","min":"5","max":true}})"
                                                  << "system" << false << 900 << 1100;
        // The min of 849.5 rounds to 850. A max of 1e300 does not fit an int, so the default 1100
        // stays.
        QTest::newRow("numbers rounded, beyond int's range not taken")
            << R"({"tolerance":{"min":849.5,"max":1e300}})" << "system" << false << 850 << 1100;
    }

    void loadsOverTheDefaults()
    {
        QFETCH(QString, stored);
        QTemporaryDir dir;
        KeyValueStore store(dir.filePath("settings.ini"));
        // Only a null string skips the write; an empty string would be stored as a value.
        if (!stored.isNull())
            store.write(kSettingsKey, stored);

        SettingsStore settings(&store);
        QTEST(settings.theme(), "theme");
        QTEST(settings.tolerance().enabled, "enabled");
        QTEST(settings.tolerance().min, "min");
        QTEST(settings.tolerance().max, "max");
        QCOMPARE(settings.themeTick(), 1); // the theme is applied once on load
        // Loading never writes.
        QCOMPARE(store.read(kSettingsKey), stored.isNull() ? std::nullopt : std::optional(stored));
    }

    void savesAndLoadsAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.ini");
        {
            KeyValueStore store(path);
            SettingsStore settings(&store);
            QSignalSpy tolerance(&settings, &SettingsStore::toleranceChanged);
            settings.setTheme("light");
            // Fields the record lacks take their defaults.
            settings.setTolerance(QVariantMap{{"enabled", true}, {"min", 850}});
            // A single setTolerance call with a map emits one toleranceChanged.
            QCOMPARE(tolerance.count(), 1);
            QCOMPARE(settings.toleranceMap(), (QVariantMap{{"enabled", true}, {"min", 850}, {"max", 1100}}));

            // value_or gives empty text when the key is missing. fromJson then yields an empty
            // object, and the comparisons fail rather than crash.
            const auto json = QJsonDocument::fromJson(store.read(kSettingsKey).value_or(QString()).toUtf8()).object();
            QCOMPARE(json.value("theme").toString(), "light");
            QCOMPARE(json.value("tolerance").toObject(), (QJsonObject{{"enabled", true}, {"min", 850}, {"max", 1100}}));
        }
        KeyValueStore reopened(path);
        SettingsStore settings(&reopened);
        QCOMPARE(settings.theme(), "light");
        QCOMPARE(settings.tolerance(), (Tolerance{true, 850, 1100}));
    }

    // The live page's check box and limit fields, each saved at once.
    void toleranceEntries()
    {
        QTemporaryDir dir;
        KeyValueStore store(dir.filePath("settings.ini"));
        SettingsStore settings(&store);
        QSignalSpy changed(&settings, &SettingsStore::toleranceChanged);
        settings.setToleranceEnabled(true);
        // The text is in units of one hundredth of the stored limit, and a comma counts as the
        // decimal point: "9,5" becomes 9.5 and is stored as 950.
        settings.setToleranceLimit("min", "9,5");
        // Surrounding spaces are trimmed, and 1234.4 rounds to 1234.
        settings.setToleranceLimit("max", " 12.344 ");
        QCOMPARE(settings.tolerance(), (Tolerance{true, 950, 1234}));
        // One change per call, three calls in all.
        QCOMPARE(changed.count(), 3);
        // A negative value, non-numeric text, empty text and an unknown limit name are each
        // ignored: there is no signal and the tolerance is unchanged.
        for (const auto &[which, text] : {std::pair{"min", "-1"}, {"max", "abc"}, {"max", ""}, {"mid", "5"}})
            settings.setToleranceLimit(which, text);
        QCOMPARE(changed.count(), 3);
        // The stored record holds the last accepted values, not the rejected ones.
        QCOMPARE(StoredSettings::fromJson(store.read(kSettingsKey).value_or(QString())).tolerance,
                 (Tolerance{true, 950, 1234}));
    }

    void withoutStoreKeepsWorking()
    {
        // With no store, the settings live in memory only; setters still update the values and
        // emit signals.
        SettingsStore settings(nullptr);
        QCOMPARE(settings.theme(), "system");
        settings.setTheme("dark");
        settings.setTolerance(Tolerance{true, 1, 2});
        QCOMPARE(settings.theme(), "dark");
        QCOMPARE(settings.tolerance(), (Tolerance{true, 1, 2}));
    }

    // "light" and "dark" override the desktop, while "system" and any unknown name follow the
    // desktop's preference.
    void darkFollowsThemeAndSystem_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("dark");
        QTest::newRow("system, desktop light") << "system" << false << false;
        QTest::newRow("system, desktop dark") << "system" << true << true;
        QTest::newRow("light on a dark desktop") << "light" << true << false;
        QTest::newRow("dark on a light desktop") << "dark" << false << true;
        QTest::newRow("unknown theme, desktop dark") << "sepia" << true << true;
        QTest::newRow("unknown theme, desktop light") << "sepia" << false << false;
    }

    void darkFollowsThemeAndSystem()
    {
        QFETCH(QString, theme);
        QFETCH(bool, systemDark);
        SettingsStore settings(nullptr);
        SystemColorScheme scheme;
        scheme.setPrefersDark(systemDark);
        Theme palette(settings, scheme);
        settings.setTheme(theme);
        QTEST(palette.dark(), "dark");
        // The background colour depends only on whether the resolved mode is dark.
        QCOMPARE(palette.bg(), QColor(palette.dark() ? "#0e1210" : "#f2f5f3"));
    }

    void switchingThemeRedrawsOnce()
    {
        SettingsStore settings(nullptr);
        SystemColorScheme scheme;
        Theme palette(settings, scheme);
        // Counts palette changes separately from theme ticks, because the two can differ.
        QSignalSpy paletteChanged(&palette, &Theme::paletteChanged);
        QSignalSpy tick(&settings, &SettingsStore::themeTickChanged);

        settings.setTheme("dark");
        QVERIFY(palette.dark());
        QCOMPARE(paletteChanged.count(), 1);
        QCOMPARE(tick.count(), 1);

        settings.setTheme("dark"); // applied again: a tick, the same colours
        QCOMPARE(paletteChanged.count(), 1);
        QCOMPARE(tick.count(), 2);
    }

    void systemFlipRedrawsAtOnce()
    {
        SettingsStore settings(nullptr);
        SystemColorScheme scheme;
        // Connected before the theme exists: whoever redraws on the tick must
        // already read the new colours.
        QList<QColor> bgOnTick;
        Theme *palette = nullptr;
        // Connected before the Theme exists, so this lambda runs ahead of any slot the Theme
        // connects to the tick. Seeing the dark background here shows the colours are already
        // updated when the tick is emitted.
        connect(&settings, &SettingsStore::themeTickChanged, this, [&] { bgOnTick.append(palette->bg()); });
        Theme theme(settings, scheme);
        palette = &theme;
        QSignalSpy paletteChanged(&theme, &Theme::paletteChanged);
        // The tick may already have moved while the Theme was built, so later counts are taken
        // relative to this value.
        const int tickBefore = settings.themeTick();

        scheme.setPrefersDark(true);
        QVERIFY(theme.dark());
        QCOMPARE(paletteChanged.count(), 1);
        QCOMPARE(settings.themeTick(), tickBefore + 1);
        QCOMPARE(bgOnTick, QList<QColor>{QColor("#0e1210")});

        // With "light" the page stays light, but the tick still moves.
        settings.setTheme("light");
        // setTheme("light") itself changed the palette, so the spy is cleared before the desktop
        // flips are counted.
        paletteChanged.clear();
        const int tickLight = settings.themeTick();
        // Two desktop flips give two ticks even though the "light" palette does not change.
        scheme.setPrefersDark(false);
        scheme.setPrefersDark(true);
        QVERIFY(!theme.dark());
        QCOMPARE(paletteChanged.count(), 0);
        QCOMPARE(settings.themeTick(), tickLight + 2);
    }

    void controlsPaletteMatchesTheColours()
    {
        SettingsStore settings(nullptr);
        SystemColorScheme scheme;
        Theme palette(settings, scheme);
        settings.setTheme("dark");
        const QPalette controls = palette.controlsPalette();
        QCOMPARE(controls.color(QPalette::Window), palette.bg());
        QCOMPARE(controls.color(QPalette::WindowText), palette.text());
        QCOMPARE(controls.color(QPalette::Base), palette.surface());
        QCOMPARE(controls.color(QPalette::Highlight), palette.accent());
        // Disabled text in the controls palette uses the muted text colour.
        QCOMPARE(controls.color(QPalette::Disabled, QPalette::Text), palette.textMuted());
    }

    void programPageGoesThroughOpenLink()
    {
        HostCommands commands;
        // The launcher and launchedSoFar both take the mutex, so the list is never read while it
        // is being appended to.
        QMutex mutex;
        QStringList launched;
        installLinkCommands(commands, [&](const QString &url) {
            QMutexLocker lock(&mutex);
            launched.append(url);
        });
        const auto launchedSoFar = [&] {
            QMutexLocker lock(&mutex);
            return launched;
        };
        SettingsStore settings(nullptr);
        settings.setHostCommands(&commands);

        settings.openProgramPage();
        // QTRY_COMPARE keeps processing events until the launched URL shows up or the timeout
        // passes.
        QTRY_COMPARE(launchedSoFar(), QStringList{SettingsStore::programPage()});
    }

    void missingGuideIsReported()
    {
        // An empty temporary program folder contains no guide, so opening the guide must report it
        // missing instead of launching anything.
        QTemporaryDir programDir;
        HostCommands commands;
        std::atomic<bool> launched = false;
        installGuideCommands(commands, [&](const QString &) { launched = true; }, programDir.path());
        SettingsStore settings(nullptr);
        settings.setHostCommands(&commands);
        QSignalSpy changed(&settings, &SettingsStore::guideMissingChanged);

        settings.openGuide();
        QTRY_VERIFY(settings.guideMissing());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!launched);
    }

    void openLinkFailureOnlyWarns()
    {
        // Static because the handler must be a capture-less lambda to convert to a
        // QtMessageHandler function pointer.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtWarningMsg)
                    warnings.append(text);
            });
        // The guard reinstalls the previous handler even when a check returns early.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        HostCommands commands;
        // The launcher throws HostError to stand for a failing opener.
        installLinkCommands(commands, [](const QString &) { throw HostError("xdg-open: not found"); });
        SettingsStore settings(nullptr);
        settings.setHostCommands(&commands);

        settings.openProgramPage();
        // The failure surfaces only as one warning: "open_link: " followed by the error's text.
        QTRY_COMPARE(warnings, QStringList{"open_link: xdg-open: not found"});
    }

    void followsTheDesktopPortal()
    {
        PrivateBus bus;
        if (bus.address.isEmpty())
            QSKIP("dbus-daemon is not available");
        // The portal gets its own named connection, so the app's connection sees it as a separate
        // service on the bus.
        QDBusConnection portalSide = QDBusConnection::connectToBus(bus.address, "portal");
        FakePortal portal(portalSide);
        // Starts at prefer dark, so the first Read already differs from the scheme's light
        // default.
        portal.colorScheme = 1;
        QVERIFY(portalSide.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
        // Registers the well-known name the app's Read is sent to.
        QVERIFY(portalSide.registerService("org.freedesktop.portal.Desktop"));

        SystemColorScheme scheme;
        QSignalSpy changed(&scheme, &SystemColorScheme::prefersDarkChanged);
        scheme.followDesktop(QDBusConnection::connectToBus(bus.address, "app"));
        // The first change comes from the initial Read answering 1, which flips prefersDark from
        // false to true.
        QVERIFY(changed.wait());
        QVERIFY(scheme.prefersDark());

        portal.change(2); // prefer light
        QVERIFY(changed.wait());
        QVERIFY(!scheme.prefersDark());
        portal.change(1);
        QVERIFY(changed.wait());
        QVERIFY(scheme.prefersDark());
    }

    void withoutBusStaysLight()
    {
        SystemColorScheme scheme;
        QSignalSpy changed(&scheme, &SystemColorScheme::prefersDarkChanged);
        // No bus exists at this path, so the connection fails.
        scheme.followDesktop(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
        // Lets any queued error or reply be handled before the checks.
        QCoreApplication::processEvents();
        QVERIFY(!scheme.prefersDark());
        QCOMPARE(changed.count(), 0);
        // Drops the failed named connection so the "none" name is not left behind.
        QDBusConnection::disconnectFromBus("none");
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)

#include "tst_settingsstore.moc"
