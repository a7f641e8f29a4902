// SPDX-License-Identifier: MIT
#pragma once

#include "parsewarning.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

// The chart of a measurement file as the program draws it, as a PNG image:
// `kind` is "metr", "a" or "b"; an empty `size` gives 1100 px and the chart's own
// height. The file's parse warnings go to `warn` first. Answers nothing when the
// bytes are no measurement file of that kind; throws AppError with the view's
// own text when the file has nothing to draw. Needs a QGuiApplication for text.
std::optional<QByteArray> plotPng(const QString &kind, const QByteArray &bytes, QSize size, bool dark,
                                  const std::function<void(const QList<ParseWarning> &)> &warn);
