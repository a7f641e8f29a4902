// SPDX-License-Identifier: MIT
#include "appidmigration.h"
#include "appservices.h"
#include "bluetoothstartup.h"
#include "clock.h"
#include "demogauge.h"
#include "host.h"
#include "keyvaluestore.h"
#include "largeblocks.h"
#include "localization.h"
#include "nativedialogs.h"
#include "qmlcheck.h"
#include "qtblecentral.h"
#include "screenshotdialogs.h"
#include "startoptions.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_DevicePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_StoragePlugin)

namespace {

void printLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
}

// Reports a failed screenshot; the exit status.
int screenshotFailed(const QString &reason)
{
    printLine(translate(QStringLiteral("shot.failed"), {{QStringLiteral("reason"), reason}}));
    return 1;
}

QCoro::Task<> connectTo(ConnectionManager &connection, DeviceCandidate candidate)
{
    TransportPtr transport = co_await candidate.open();
    co_await connection.connect(std::move(transport), candidate.reconnect);
}

// The readings arrive while the window shows the page at the picture's size, so the
// views take them as they would for a user: as many as the gauge sends at `rate` in
// the seconds asked, however late a busy machine delivers them, and then one update
// of the page more, so that the last of them shows.
void listenWithPageShown(QQuickWindow &window, AppServices &services, Clock &clock, const Screenshot &shot, double rate)
{
    window.resize(shot.size);
    services.settings.setToleranceEnabled(true);
    QCoro::waitFor(services.connection.startListen());
    const qsizetype readings = std::min(qsizetype(std::lround(shot.listenSeconds * rate)), LiveState::kHistoryLength);
    const QDeadlineTimer limit(shot.listenSeconds * 1000 + 10000);
    while (services.connection.live().history.size() < readings && !limit.hasExpired())
        QCoro::waitFor(clock.sleep(5));
    QCoro::waitFor(clock.sleep(1000 / LiveStore::kShownPerSecond + 1));
}

// Once the picture is saved nothing else of the run matters: the temporary folders
// are removed and the process leaves without tearing down the scene, the link and
// the services, which would take longer than drawing the picture.
[[noreturn]] void leaveAfterScreenshot(QTemporaryDir &scratch, DemoGauge *demo)
{
    if (demo)
        demo->removeStorage();
    scratch.remove();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    releaseLargeBlocksWhenFreed();
    // Screenshots are drawn off screen and the usage and version need no screen; an
    // explicit -platform still wins.
    if (wantsOffscreen(argc, argv) && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication::setApplicationName(QStringLiteral(VELMORA_APP_ID));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(VELMORA_APP_ID));
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora/icon.svg")));

    // Messages before the settings are read speak the system's language.
    setLocale(Localization::startLocale(nullptr, QLocale::system().uiLanguages()));
    const auto parsed = parseStartOptions(QCoreApplication::arguments());
    if (const QString *problem = std::get_if<QString>(&parsed)) {
        printLine(*problem);
        return 2;
    }
    const StartOptions &options = std::get<StartOptions>(parsed);
    if (options.help) {
        std::printf("%s\n", qUtf8Printable(translate(QStringLiteral("start.help"))));
        return 0;
    }
    if (options.version) {
        std::printf("velmora %s\n", VELMORA_VERSION);
        return 0;
    }
    const std::optional<Screenshot> &screenshot = options.screenshot;

    const std::optional<LocalizedText> bleProblem = startBluetooth();

    // A first start under a new application id keeps the settings and folders of the old one.
    if (!screenshot)
        AppIdMigration::run(QStringLiteral(VELMORA_PREVIOUS_APP_ID));
    // A screenshot keeps its settings and folders in a scratch folder.
    QTemporaryDir scratch;
    if (screenshot && !scratch.isValid())
        return screenshotFailed(translate(QStringLiteral("shot.noTemp")));
    KeyValueStore store = screenshot ? KeyValueStore(scratch.filePath(QStringLiteral("settings.ini"))) : KeyValueStore();
    // A screenshot has nobody at its dialogs: the folder dialog answers --folder.
    std::unique_ptr<HostDialogs> dialogs;
    if (screenshot)
        dialogs = std::make_unique<ScreenshotDialogs>(screenshot->folder);
    else
        dialogs = std::make_unique<NativeDialogs>(&store);
    Host host({dialogs.get(), desktopUrlLauncher(),
               screenshot ? scratch.filePath(QStringLiteral("folders.json")) : Host::defaultRootsFilePath()});

    Clock &clock = Clock::system();
    Localization::instance().setStore(&store);
    const QString language = screenshot && !screenshot->lang.isEmpty()
        ? screenshot->lang
        : Localization::startLocale(&store, QLocale::system().uiLanguages());
    setLocale(language);
    if (bleProblem && !screenshot)
        printLine(translate(QStringLiteral("start.bleUnavailable"), {{QStringLiteral("reason"), bleProblem->text()}}));

    // Declared before the services, so that they outlive the connection.
    std::unique_ptr<QtBleCentral> bluetooth;
    if (!bleProblem)
        bluetooth = std::make_unique<QtBleCentral>(clock);
    // --demo: the built-in virtual gauge is offered in the connection menu.
    std::unique_ptr<DemoGauge> demo;
    if (options.demo)
        demo = std::make_unique<DemoGauge>(clock, *options.demo);

    AppServices services(host.commands(), clock, &store);
    // A picture reaches only a firmware server it is given.
    if (!screenshot || options.firmwareServer)
        services.firmwareServer.setBase(FirmwareServer::configuredAddress(&store, options.firmwareServer));

    services.connectionMenu.setBluetooth(bluetooth.get());
    if (demo) {
        services.connectionMenu.setDemoCandidate(demo->candidate());
        // Its label follows the language from the next opening of the menu.
        QObject::connect(&Localization::instance(), &Localization::localeChanged, &app,
                         [&] { services.connectionMenu.setDemoCandidate(demo->candidate()); });
    }
    services.provideToQml();

    if (screenshot) {
        keepPointerAway();
        if (!screenshot->theme.isEmpty())
            services.settings.setTheme(screenshot->theme);
        if (!screenshot->page.isEmpty())
            services.ui.go(screenshot->page);
        if (!screenshot->workspace.isEmpty())
            services.ui.setWorkspace(screenshot->workspace);
        if (demo) {
            // Detection has its own time limits, so this wait ends.
            QCoro::waitFor(connectTo(services.connection, demo->candidate()));
            if (!services.connection.isConnected()) {
                const QString reason = services.connection.error() ? services.connection.error()->message() : QString();
                return screenshotFailed(translate(QStringLiteral("shot.notConnected"), {{QStringLiteral("reason"), reason}}));
            }
        }
        if (const std::optional<QString> problem = QCoro::waitFor(openForScreenshot(services.storage, *screenshot)))
            return screenshotFailed(*problem);
        if (screenshot->report)
            services.reports.askForOpenFile();
    }

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, &QCoreApplication::quit);

    QQmlApplicationEngine engine;
    // The modules' files live under qrc:/Velmora/<Module>.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QStringList loadErrors;
    QObject::connect(&engine, &QQmlApplicationEngine::warnings, &app, [&](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            loadErrors.append(warning.toString());
    });
    engine.load(QUrl(QStringLiteral("qrc:/Velmora/Shell/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        printLine(QStringLiteral("Failed to setup app: ") + loadErrors.join(QStringLiteral("; ")));
        return 1;
    }

    if (qEnvironmentVariableIsSet(kCheckQmlVariable)) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        // Warnings the window gives while it is shown join loadErrors as they come.
        const QStringList problems = window ? checkQmlFiles(engine, *window)
                                            : QStringList{translate(QStringLiteral("shot.noWindow"))};
        loadErrors += problems;
        for (const QString &problem : std::as_const(loadErrors))
            printLine(problem);
        return loadErrors.isEmpty() ? 0 : 1;
    }

    if (screenshot) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window)
            return screenshotFailed(translate(QStringLiteral("shot.noWindow")));
        if (demo && screenshot->listenSeconds > 0)
            listenWithPageShown(*window, services, clock, *screenshot, options.demo->liveRate);
        if (const std::optional<QString> problem = takeScreenshot(*window, *screenshot))
            return screenshotFailed(*problem);
        leaveAfterScreenshot(scratch, demo.get());
    }
    return app.exec();
}
