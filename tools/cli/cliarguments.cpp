#include "cliarguments.h"

#include "localization.h"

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
        fail(translate(QStringLiteral("cli.err.needsValue"), {{QStringLiteral("option"), arguments[i]}}));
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
        } else if (argument == QLatin1String("--demo")) {
            parsed.demo = true;
        } else if (argument == QLatin1String("--json")) {
            parsed.json = true;
        } else if (argument == QLatin1String("--port")) {
            parsed.port = valueAfter(arguments, i);
        } else if (argument == QLatin1String("--count")) {
            bool ok = false;
            const int count = valueAfter(arguments, i).toInt(&ok);
            if (!ok || count < 1)
                fail(translate(QStringLiteral("cli.err.count")));
            parsed.count = count;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            fail(translate(QStringLiteral("cli.err.unknownOption"), {{QStringLiteral("option"), argument}}));
        } else if (parsed.command.isEmpty() && kCommands.contains(argument)) {
            parsed.command = argument;
        } else {
            fail(translate(QStringLiteral("cli.err.unexpected"), {{QStringLiteral("argument"), argument}}));
        }
    }
    if (parsed.help)
        return parsed;
    if (parsed.command.isEmpty())
        fail(translate(QStringLiteral("cli.err.noCommand")));
    if (parsed.demo && !parsed.port.isEmpty())
        fail(translate(QStringLiteral("cli.err.portOrDemo")));
    if (parsed.command != QLatin1String("ports") && parsed.port.isEmpty() && !parsed.demo)
        fail(translate(QStringLiteral("cli.err.needsPort"), {{QStringLiteral("command"), parsed.command}}));
    if (parsed.count && parsed.command != QLatin1String("live"))
        fail(translate(QStringLiteral("cli.err.countWithLive")));
    return parsed;
}

QString CliArguments::usage()
{
    return translate(QStringLiteral("cli.usage"));
}
