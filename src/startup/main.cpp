#include "bluetoothstartup.h"
#include "clock.h"
#include "connectionmanager.h"
#include "demogauge.h"
#include "detachedtask.h"
#include "host.h"
#include "nativedialogs.h"
#include "protocoldetection.h"
#include "serialcandidates.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)

namespace {

// Until the connection menu is there: a gauge on a serial port if one is attached,
// else the demo gauge.
QCoro::Task<> connectAtStart(ConnectionManager &connection, HostCommands &commands, const DemoGauge &demo)
{
    DeviceCandidate chosen = demo.candidate();
    for (const DeviceCandidate &candidate : co_await listSerialCandidates(commands)) {
        if (candidate.likely) {
            chosen = candidate;
            break;
        }
    }
    co_await connection.connect(co_await chosen.open());
}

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

    if (const auto error = startBluetooth())
        printLine(QStringLiteral("BLE недоступний: ") + *error);

    NativeDialogs dialogs;
    Host host({&dialogs, desktopUrlLauncher(), Host::defaultRootsFilePath()});

    Clock &clock = Clock::system();
    ConnectionManager connection(
        clock, [&clock](TransportPtr transport) { return detectProtocol(std::move(transport), clock); },
        [&host](std::optional<QString> serialId) { return findSerialGauge(host.commands(), std::move(serialId)); });
    // --demo: the built-in virtual gauge stands in when no gauge is attached.
    std::unique_ptr<DemoGauge> demo;
    if (QCoreApplication::arguments().contains(QStringLiteral("--demo"))) {
        demo = std::make_unique<DemoGauge>(clock);
        startDetached(connectAtStart(connection, host.commands(), *demo));
    }

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, &QCoreApplication::quit);

    QQmlApplicationEngine engine;
    QStringList loadErrors;
    QObject::connect(&engine, &QQmlApplicationEngine::warnings, &app, [&](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            loadErrors.append(warning.toString());
    });
    engine.setInitialProperties({{QStringLiteral("connection"), QVariant::fromValue(&connection)}});
    engine.load(QUrl(QStringLiteral("qrc:/Velmora/Shell/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        printLine(QStringLiteral("Failed to setup app: ") + loadErrors.join(QStringLiteral("; ")));
        return 1;
    }
    return app.exec();
}
