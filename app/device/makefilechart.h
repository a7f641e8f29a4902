// SPDX-License-Identifier: MIT
#pragma once

#include "filechart.h"
#include "parsewarning.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The chart of a measurement file's bytes: `kind` is "metr", "a" or "b". The file's
// parse warnings go to `warn` first. Answers nothing when the bytes are no
// measurement file of that kind; throws AppError with the view's own text when the
// file has nothing to draw.
std::unique_ptr<FileChart> makeFileChart(const QString &kind, const QByteArray &bytes, const ChartTheme &theme,
                                         const std::function<void(const QList<ParseWarning> &)> &warn = {});
