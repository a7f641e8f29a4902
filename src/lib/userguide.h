// SPDX-License-Identifier: MIT
#pragma once

#include "openlink.h"

#include <QString>

class HostCommands;

// The user's guide's entry page beside the program: the installed copy (under the
// package's doc folder), else the build tree's rendered copy; empty when neither exists.
QString findUserGuide(const QString &programDir);

// open_guide: opens the guide found beside `programDir` with the desktop's opener and
// answers true, or answers false when no guide is there. It takes no arguments, so
// nothing but that page can be opened through it.
void installGuideCommands(HostCommands &commands, UrlLauncher launcher, QString programDir);
