// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

class QQmlEngine;
class QQuickWindow;

// The environment variable that turns a run into a check of the views: the window
// loads as usual, then every QML file of the program's modules is loaded in the
// same engine, and the run ends with the problems found.
inline constexpr char kCheckQmlVariable[] = "VELMORA_CHECK_QML";

// Waits (at most 10 s) until `window` is on screen, then loads every QML file
// under qrc:/Velmora; answers each load error (a missing module among them),
// empty when every file loads.
QStringList checkQmlFiles(QQmlEngine &engine, QQuickWindow &window);
