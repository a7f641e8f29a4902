// SPDX-License-Identifier: MIT
#include "clock.h"
#include "localization.h"
#include "ptyserver.h"
#include "simoptions.h"
#include "terminationsignals.h"
#include "virtualgauge.h"

#include <QCoreApplication>
#include <QLocale>
#include <cstdio>
#include <stdexcept>

namespace {

// Runs the simulator as a command-line process. It answers --help and --version, requires --pty,
// parses the remaining options, then serves one VirtualGauge on a pseudo-terminal until a
// termination signal quits the event loop. Exit status 2 marks bad usage and 1 a pseudo-terminal
// that could not be set up.
enum ExitStatus { Success = 0, Failure = 1, WrongUsage = 2 };

void print(FILE *stream, const QString &text)
{
    std::fputs(qUtf8Printable(text + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-vgsim"));
    // The locale is set before any message is printed, so usage errors come out translated.
    setLocale(Localization::startLocale(nullptr, QLocale::system().uiLanguages()));

    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        // The usage text is printed as it stands, without the newline that print adds.
        std::fputs(qUtf8Printable(SimOptions::usage()), stdout);
        return Success;
    }
    if (arguments.contains(QLatin1String("--version"))) {
        print(stdout, QStringLiteral("velmora-vgsim " VELMORA_VERSION));
        return Success;
    }
    SimOptions options;
    try {
        // removeAll both tests for --pty and strips it, so SimOptions::parse never sees it, and a
        // missing flag becomes a usage error.
        if (arguments.removeAll(QStringLiteral("--pty")) == 0)
            throw std::invalid_argument(translate(QStringLiteral("vgsim.err.needsPty")).toStdString());
        options = SimOptions::parse(arguments);
    } catch (const std::invalid_argument &e) {
        print(stderr, QStringLiteral("velmora-vgsim: ") + QString::fromUtf8(e.what()));
        return WrongUsage;
    }

    VirtualGauge gauge(Clock::system(), options);
    std::unique_ptr<PtyServer> server;
    try {
        server = std::make_unique<PtyServer>(gauge);
    } catch (const std::runtime_error &e) {
        print(stderr, QStringLiteral("velmora-vgsim: ") + QString::fromUtf8(e.what()));
        return Failure;
    }
    // The path to open comes first, alone on its line; a pulled cable prints the next one.
    print(stdout, server->path());
    // Each later path also goes on its own line, so a reader of stdout can follow the newest path.
    QObject::connect(server.get(), &PtyServer::pathChanged, &app, [](const QString &path) { print(stdout, path); });

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, &QCoreApplication::quit);
    return app.exec();
}
