#include "cliarguments.h"

#include <stdexcept>

namespace {

const QStringList kCommands{QStringLiteral("ports"), QStringLiteral("info"), QStringLiteral("live")};

[[noreturn]] void fail(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

QString valueAfter(const QStringList &arguments, qsizetype &i)
{
    if (i + 1 >= arguments.size())
        fail(QStringLiteral("%1 needs a value").arg(arguments[i]));
    return arguments[++i];
}

} // namespace

CliArguments CliArguments::parse(const QStringList &arguments)
{
    CliArguments parsed;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            parsed.help = true;
        } else if (argument == QLatin1String("--json")) {
            parsed.json = true;
        } else if (argument == QLatin1String("--port")) {
            parsed.port = valueAfter(arguments, i);
        } else if (argument == QLatin1String("--count")) {
            bool ok = false;
            const int count = valueAfter(arguments, i).toInt(&ok);
            if (!ok || count < 1)
                fail(QStringLiteral("--count needs a whole number of at least 1"));
            parsed.count = count;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            fail(QStringLiteral("unknown option %1").arg(argument));
        } else if (parsed.command.isEmpty() && kCommands.contains(argument)) {
            parsed.command = argument;
        } else {
            fail(QStringLiteral("unexpected argument %1").arg(argument));
        }
    }
    if (parsed.help)
        return parsed;
    if (parsed.command.isEmpty())
        fail(QStringLiteral("no command given"));
    if (parsed.command != QLatin1String("ports") && parsed.port.isEmpty())
        fail(QStringLiteral("%1 needs --port PATH").arg(parsed.command));
    if (parsed.count && parsed.command != QLatin1String("live"))
        fail(QStringLiteral("--count goes with live"));
    return parsed;
}

QString CliArguments::usage()
{
    return QStringLiteral(
        "Usage: velmora-cli COMMAND [OPTIONS]\n"
        "\n"
        "Talks to a VG thickness gauge over its USB serial port.\n"
        "\n"
        "Commands:\n"
        "  ports                 List the serial ports, gauges first: label, detail, likely.\n"
        "  info --port PATH      Detect the gauge's protocol on PATH, identify it and print\n"
        "                        its identity and, with protocol v2, its device information.\n"
        "  live --port PATH      Print one line per live reading until --count readings\n"
        "       [--count N]      have arrived or Ctrl-C, then disconnect, leaving the gauge\n"
        "                        as it was found.\n"
        "\n"
        "Options:\n"
        "  --json                Machine-readable output (one JSON document, or one JSON\n"
        "                        object per line for live), with the data model's names.\n"
        "  -h, --help            Show this text.\n"
        "\n"
        "Ctrl-C ends live cleanly, leaving the gauge as it was found; at any other moment\n"
        "it leaves at once.\n"
        "\n"
        "Exit status: 0 on success, 1 on a device or link error (its message on standard\n"
        "error), 2 on wrong usage, 130 when Ctrl-C cut the command short.\n");
}
