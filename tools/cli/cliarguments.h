#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asked for.
struct CliArguments
{
    QString command; // "ports", "info", "live"; empty with --help
    QString port;
    bool demo = false; // the built-in demo gauge instead of a port
    std::optional<int> count;
    bool json = false;
    bool help = false;

    // Throws std::invalid_argument with a usage message for a wrong command line.
    static CliArguments parse(const QStringList &arguments);
    static QString usage();
};
