#include "bluetoothstartup.h"
#include "host.h"
#include "nativedialogs.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QIcon>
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

    if (const auto error = startBluetooth())
        printLine(QStringLiteral("BLE недоступний: ") + *error);

    NativeDialogs dialogs;
    Host host({&dialogs, desktopUrlLauncher(), Host::defaultRootsFilePath()});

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
