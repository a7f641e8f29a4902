#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

class QQuickWindow;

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
};

// Whether the command line asks for a screenshot (looked at before the application exists).
bool wantsScreenshot(int argc, char *argv[]);

// The screenshot options (nothing without --screenshot), or the problem with them.
std::variant<std::optional<Screenshot>, QString> parseScreenshotOptions(const QStringList &arguments);

// Answers the problem, or nothing when the file was written.
std::optional<QString> takeScreenshot(QQuickWindow &window, const Screenshot &shot);
