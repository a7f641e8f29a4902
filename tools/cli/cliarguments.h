#pragma once

#include <QByteArrayList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// What the command line asked for.
struct CliArguments
{
    QString command; // "ports", "info", "live", "parse", "storage", "plot"; empty with --help
    QString subcommand; // storage: "ls", "get", "export", "rm-record"
    QStringList operands; // what follows the command (and the storage subcommand)
    QByteArray file;      // parse, plot: the file as the system names it, any bytes
    QString port;
    bool demo = false; // the built-in demo gauge instead of a port
    QString dir;       // storage: a folder in the gauge's layout instead of the gauge
    std::optional<int> count;
    QString kind;   // parse, plot: metr, a or b; empty to guess from the file
    QString out;    // get, export, plot: the file to write
    QString outDir; // export: a workbook per file into this folder
    QString record; // live: the workbook the readings are recorded to
    bool csv = false; // export: one file as CSV
    QSize size;       // plot: the image in pixels; empty for the chart's own
    bool dark = false; // plot: the dark theme
    QString lang;      // plot: the interface language of the chart's texts
    bool json = false;
    bool help = false;

    // The program's arguments as the system passed them (argv, program name first).
    // Throws std::invalid_argument with a usage message for a wrong command line.
    static CliArguments parse(const QByteArrayList &arguments);
    static QString usage();
};
