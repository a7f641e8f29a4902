#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// velmora-cli plot: a measurement file's chart as a PNG, drawn by the program's own
// charts without a window (the A-scan with its overlay, no marks).
class PlotCommand
{
public:
    // The command line names the plot command.
    static bool requested(int argc, char *argv[]);
    // Runs it in its own application: 0 written, 1 a file that cannot be read or
    // drawn, 2 wrong usage.
    static int run(int argc, char *argv[]);

private:
    // Throws std::invalid_argument with the message for a wrong command line.
    static PlotCommand parse(const QStringList &arguments);
    int plot() const;

    QString m_file;
    QString m_kind; // metr, a or b; empty to guess from the file
    QString m_out;
    QSize m_size;   // empty: 1100 px wide, the chart's own height
    bool m_dark = false;
    bool m_help = false;
};
