#include "apperror.h"
#include "clisession.h"
#include "clock.h"
#include "hostcommands.h"
#include "linkerrors.h"
#include "localization.h"
#include "plotcommand.h"
#include "serialcommands.h"
#include "serialstate.h"
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QLocale>
#include <cstdio>
#include <stdexcept>

namespace {

enum ExitStatus { Success = 0, DeviceFailure = 1, WrongUsage = 2, Interrupted = 130 };

void printError(const QString &text)
{
    std::fputs(qUtf8Printable(text + QLatin1Char('\n')), stderr);
}

QCoro::Task<> runSession(CliSession &session, int &status)
{
    try {
        co_await session.run();
        status = Success;
    } catch (const DisconnectedError &e) {
        // A lost link: the port's own reason says more than the closed connection.
        printError(e.cause() ? QStringLiteral("%1: %2").arg(e.message(), *e.cause()) : e.message());
        status = DeviceFailure;
    } catch (const AppError &e) {
        printError(e.message());
        status = DeviceFailure;
    }
    QCoreApplication::exit(status);
}

} // namespace

int main(int argc, char *argv[])
{
    if (PlotCommand::requested(argc, argv))
        return PlotCommand::run(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    setLocale(Localization::startLocale(nullptr, QLocale::system().uiLanguages()));

    CliArguments arguments;
    try {
        arguments = CliArguments::parse(QCoreApplication::arguments());
    } catch (const std::invalid_argument &e) {
        printError(QStringLiteral("velmora-cli: %1\n%2").arg(QString::fromUtf8(e.what()), translate(QStringLiteral("cli.tryHelp"))));
        return WrongUsage;
    }
    if (arguments.help) {
        std::fputs(qUtf8Printable(CliArguments::usage()), stdout);
        return Success;
    }

    SerialState serial;
    HostCommands commands;
    installSerialCommands(commands, serial);
    CliSession session(commands, Clock::system(), arguments);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [&session] {
        // While the gauge is still being detected there is nothing to end cleanly: leave
        // at once, and the serial state closes the port on the way out.
        if (!session.interrupt()) {
            printError(QStringLiteral("velmora-cli: ") + translate(QStringLiteral("cli.interrupted")));
            QCoreApplication::exit(Interrupted);
        }
    });

    int status = Success;
    auto running = runSession(session, status);
    return running.isReady() ? status : app.exec();
}
