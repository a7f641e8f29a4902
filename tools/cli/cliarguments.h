// SPDX-License-Identifier: MIT
#pragma once

#include "inspectionreport.h"

#include <QByteArrayList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <optional>

// What the command line asked for.
struct CliArguments
{
    // "ports", "info", "live", "parse", "storage", "plot", "speed", "probe", "settings",
    // "clock", "reset-settings", "erase", "firmware", "report"; may be empty with --help or --version
    QString command;
    // storage: "ls", "get", "export", "rm-record"; speed: "list", "get", "set", "select";
    // probe: "list", "select", "add", "delete"; settings and clock: "get", "set";
    // firmware: "check", "download", "flash"
    QString subcommand;
    // What follows the command (and its subcommand); numbers as decimal digits, trimmed.
    QStringList operands;
    // settings set: the changes in the order given, values trimmed.
    QList<std::pair<QString, QString>> settings;
    QByteArray file;      // parse, plot, firmware flash: the file as the system names it, any bytes
    QByteArrayList files; // report: the files as the system names them, one per operand
    QString port;
    bool demo = false; // the built-in demo gauge instead of a port
    QString dir;       // storage: a folder in the gauge's layout instead of the gauge
    std::optional<int> count;
    QString kind;   // parse, plot: metr, a or b; empty to guess from the file
    QString out;    // get, export, plot, firmware download: the file to write
    QString outDir; // export: a workbook per file into this folder
    QString record; // live: the workbook the readings are recorded to
    bool csv = false; // export: one file as CSV
    QSize size;       // plot: the image in pixels; empty for the chart's own
    bool dark = false; // plot: the dark theme
    QString lang;      // plot, report: the interface language of the chart's or report's texts
    report::ReportOptions report; // report: the fields and choices given (the language from lang)
    QString project;   // report: the project of a section's report
    QString section;   // report: the section (metr, a or b) reported whole
    QString confirmSn; // erase, reset-settings: the gauge's serial number as typed
    std::optional<QUrl> firmwareServer; // replaces the configured firmware server
    QString model;   // firmware check, download: VG-<digits>, the server's list to read
    QString release; // firmware flash: the server's version to install instead of a file
    bool yes = false; // firmware flash: no confirmation question
    bool json = false;
    bool help = false;           // with a command: that command's help
    bool programVersion = false; // --version: the program's version and nothing else

    // The program's arguments as the system passed them (argv, program name first).
    // An option's value may follow it or be joined to it by "=" (--out=FILE); after
    // "--" nothing is an option. Throws std::invalid_argument with a usage message
    // for a wrong command line.
    static CliArguments parse(const QByteArrayList &arguments);
    // The whole usage, or with a command only the lines about it and the options
    // every command takes.
    static QString usage(const QString &command = QString());
    // Nothing when the settings with `changes` laid over `current` pass the key
    // table's checks, else "key: rule" for the first that does not.
    static std::optional<QString> settingsProblem(const QList<std::pair<QString, QString>> &changes, const QVariantMap &current);
};
