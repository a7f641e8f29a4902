// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <functional>

class HostCommands;

// The one address prefix that open_link accepts: the program's own web site.
inline constexpr char kAllowedLinkPrefix[] = VELMORA_SITE_URL;

// Hands an address to the desktop's URL handler without waiting for it;
// throws HostError with the system's text when the handler cannot be started.
using UrlLauncher = std::function<void(const QString &url)>;

// The desktop launcher: a detached `xdg-open` process.
UrlLauncher desktopUrlLauncher();

// True when `url` starts with the allowed prefix and holds no white space, '"', '&' or '^'.
bool isAllowedLink(const QString &url);

void installLinkCommands(HostCommands &commands, UrlLauncher launcher);
