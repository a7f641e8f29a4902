// SPDX-License-Identifier: MIT
#pragma once

#include "simoptions.h"

#include <QCoroTask>
#include <QList>

#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <variant>

class QQuickWindow;
class StorageStore;

// --screenshot: the window drawn once into a PNG file, without touching the
// user's settings or folders.
struct Screenshot
{
    QString file;
    QSize size{1100, 720};
    QString lang;
    QString theme;
    QString workspace;
    QString page;
    // With the demo gauge: seconds of live readings before the picture, tolerance band on.
    int listenSeconds = 0;
    // With the demo gauge: the device details open over the page.
    bool details = false;
    // A folder opened as a storage source first: its absolute path, or empty.
    QString folder;
    // A file opened in the Storage workspace, on the folder or else the demo gauge.
    struct File
    {
        QString project; // empty for the root
        QString kind;    // "metr", "a" or "b"
        QString name;
    };
    std::optional<File> open;
    // Peaks of the open A-scan marked before the picture (1-based, by depth).
    QList<int> marks;
    // The PDF report's dialog open over the open file.
    bool report = false;
};

// What the command line asks of a run.
struct StartOptions
{
    // --demo: the built-in demo gauge is offered in the connection menu;
    // --demo-faults "SWITCHES" gives it the virtual gauge's switches (e.g. "--drop-after 40").
    std::optional<SimOptions> demo;
    std::optional<Screenshot> screenshot;
    // --firmware-server URL: replaces the configured firmware server.
    std::optional<QUrl> firmwareServer;
    // --help (-h): the usage is printed and nothing else happens.
    bool help = false;
    // --version: the program's version is printed and nothing else happens.
    bool version = false;
};

// Whether the command line asks for a screenshot, the usage or the version, which need no display
// (looked at before the application exists).
bool wantsOffscreen(int argc, char *argv[]);

// The options, or the problem with them.
std::variant<StartOptions, QString> parseStartOptions(const QStringList &arguments);

// Where the platform puts the pointer it may rest on an item, which would show its
// hover and tooltip in the picture: call before the window is shown.
void keepPointerAway();

// Opens the folder and the file the screenshot names in the store; answers the problem,
// or nothing when both are open.
QCoro::Task<std::optional<QString>> openForScreenshot(StorageStore &storage, const Screenshot &shot);

// Answers the problem, or nothing when the file was written.
std::optional<QString> takeScreenshot(QQuickWindow &window, const Screenshot &shot);
