#include "appservices.h"
#include "bluetoothstartup.h"
#include "clock.h"
#include "demogauge.h"
#include "host.h"
#include "keyvaluestore.h"
#include "localization.h"
#include "nativedialogs.h"
#include "qtblecentral.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)

namespace {

void printLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral(VELMORA_APP_ID));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(VELMORA_APP_ID));
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora/icon.svg")));

    const std::optional<QString> bleProblem = startBluetooth();
    if (bleProblem)
        printLine(QStringLiteral("BLE недоступний: ") + *bleProblem);

    NativeDialogs dialogs;
    Host host({&dialogs, desktopUrlLauncher(), Host::defaultRootsFilePath()});

    Clock &clock = Clock::system();
    KeyValueStore store;
    Localization::instance().setStore(&store);
    setLocale(Localization::startLocale(&store, QLocale::system().uiLanguages()));

    // Declared before the services, so that they outlive the connection.
    std::unique_ptr<QtBleCentral> bluetooth;
    if (!bleProblem)
        bluetooth = std::make_unique<QtBleCentral>(clock);
    // --demo: the built-in virtual gauge is offered in the connection menu.
    std::unique_ptr<DemoGauge> demo;
    if (QCoreApplication::arguments().contains(QStringLiteral("--demo")))
        demo = std::make_unique<DemoGauge>(clock);

    AppServices services(host.commands(), clock, &store);
    services.connectionMenu.setBluetooth(bluetooth.get(), bleProblem);
    if (demo)
        services.connectionMenu.setDemoCandidate(demo->candidate());
    services.provideToQml();

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, &QCoreApplication::quit);

    QQmlApplicationEngine engine;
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
    return app.exec();
}
