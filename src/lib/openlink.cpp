// SPDX-License-Identifier: MIT
#include "openlink.h"

#include "hostcommands.h"
#include "hosterror.h"

#include <QProcess>

namespace {

bool isForbiddenLinkChar(char32_t c)
{
    // QChar::isSpace covers Unicode white space as well as tab and newline.
    return QChar::isSpace(c) || c == U'"' || c == U'&' || c == U'^';
}

} // namespace

bool isAllowedLink(const QString &url)
{
    if (!url.startsWith(QLatin1String(kAllowedLinkPrefix), Qt::CaseSensitive))
        return false;
    // toUcs4 lets characters outside the Basic Multilingual Plane be tested as whole code points
    // rather than as surrogate halves.
    for (char32_t c : url.toUcs4()) {
        if (isForbiddenLinkChar(c))
            return false;
    }
    return true;
}

UrlLauncher desktopUrlLauncher()
{
    return [](const QString &url) {
        // The address goes to the program as one argument, never through a shell.
        QProcess opener;
        opener.setProgram(QStringLiteral("xdg-open"));
        opener.setArguments({url});
        // Does not wait for the handler; it fails only when the process cannot be started.
        if (!opener.startDetached())
            throw HostError(opener.errorString());
    };
}

void installLinkCommands(HostCommands &commands, UrlLauncher launcher)
{
    commands.add(QStringLiteral("open_link"), Runs::Task, {{QStringLiteral("url"), ArgType::String}},
                 [launcher = std::move(launcher)](const CommandArgs &args) {
                     const QString url = args.string(QStringLiteral("url"));
                     // A refused address is reported with the address itself appended to the
                     // message.
                     if (!isAllowedLink(url))
                         throw HostError(QStringLiteral("заборонене посилання: ") + url);
                     launcher(url);
                     // A null QVariant answers null to the caller.
                     return QVariant();
                 });
}
