// SPDX-License-Identifier: MIT
#include "apperror.h"
#include "clisession.h"
#include "clitext.h"
#include "hostcommands.h"
#include "linkerrors.h"
#include "localization.h"
#include "serialcommands.h"
#include "serialstate.h"
#include "terminationsignals.h"
#include "usageerror.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

enum ExitStatus { Success = 0, DeviceFailure = 1, WrongUsage = 2, Interrupted = 130 };

void printError(const QString &text)
{
    std::fputs(qUtf8Printable(text + QLatin1Char('\n')), stderr);
}

void printUsageError(const QString &text)
{
    printError(QStringLiteral("velmora-cli: %1\n%2").arg(text, translate(QStringLiteral("cli.tryHelp"))));
}

// The exit status of a failed command, with its message on standard error.
int reportFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UsageError &e) {
        printUsageError(e.message());
        return WrongUsage;
    } catch (const DisconnectedError &e) {
        // A lost link: the port's own reason says more than the closed connection.
        printError(e.cause() ? QStringLiteral("%1: %2").arg(e.message(), *e.cause()) : e.message());
    } catch (const AppError &e) {
        printError(e.message());
    } catch (const std::bad_alloc &) {
        printError(translate(QStringLiteral("cli.err.memory")));
    } catch (const std::exception &e) {
        printError(translate(QStringLiteral("cli.err.internal"), {{QStringLiteral("reason"), QString::fromLocal8Bit(e.what())}}));
    } catch (...) {
        printError(translate(QStringLiteral("cli.err.internalUnknown")));
    }
    return DeviceFailure;
}

// `status`, or a failure when standard output did not take everything written to it.
int checkedOutput(int status)
{
    const int err = standardOutputError();
    if (err == 0 || status != Success)
        return status;
    printError(outputErrorText(err));
    return DeviceFailure;
}

QCoro::Task<> runSession(CliSession &session, const QString &interrupted, int &status)
{
    std::exception_ptr failure;
    try {
        co_await session.run();
    } catch (...) {
        failure = std::current_exception();
    }
    // A command cut short fails through its interrupted waits: that is no error of its own.
    if (session.interrupted()) {
        printError(interrupted);
        status = Interrupted;
    } else {
        status = failure ? reportFailure(failure) : session.unsuccessful() ? DeviceFailure : Success;
    }
    status = checkedOutput(status);
    QCoreApplication::exit(status);
}

// Drawing a chart or a report needs a GUI application for its fonts, never a window.
std::unique_ptr<QCoreApplication> application(const CliArguments &arguments, int &argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> app;
    if (arguments.command == QLatin1String("plot") || arguments.command == QLatin1String("report")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    return app;
}

} // namespace

int main(int argc, char *argv[])
{
    setLocale(Localization::startLocale(nullptr, QLocale::system().uiLanguages()));
    CliArguments arguments;
    try {
        arguments = CliArguments::parse(QByteArrayList(argv, argv + argc));
    } catch (const std::invalid_argument &e) {
        printUsageError(QString::fromUtf8(e.what()));
        return WrongUsage;
    }
    if (arguments.help || arguments.programVersion) {
        const QString text = arguments.help ? CliArguments::usage(arguments.command) : QStringLiteral("velmora-cli " VELMORA_VERSION "\n");
        writeTo(stdout, text.toUtf8());
        return checkedOutput(Success);
    }
    const std::unique_ptr<QCoreApplication> app = application(arguments, argc, argv);

    SerialState serial;
    HostCommands commands;
    installSerialCommands(commands, serial);
    CliSession session(commands, arguments);
    TerminationSignals termination;
    const QString interrupted = QStringLiteral("velmora-cli: ") + translate(QStringLiteral("cli.interrupted"));
    termination.setHardExit((interrupted + QLatin1Char('\n')).toUtf8(), Interrupted);
    QObject::connect(&termination, &TerminationSignals::received, app.get(), [&session, &termination] {
        session.interrupt();
        // A further signal ends the program from its handler: it says what that leaves behind.
        if (const QString note = session.cutOffNote(); !note.isEmpty())
            termination.setHardExit((QStringLiteral("velmora-cli: ") + note + QLatin1Char('\n')).toUtf8(), Interrupted);
    });

    // Until the event loop runs, a command busy on its own (parse) cannot answer a
    // signal, and has nothing to put back: the handler ends it.
    termination.setExitAtOnce(true);
    int status = Success;
    auto running = runSession(session, interrupted, status);
    if (running.isReady())
        return status;
    termination.setExitAtOnce(false);
    return QCoreApplication::exec();
}
