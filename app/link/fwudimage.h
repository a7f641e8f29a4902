// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <optional>

// Why bytes are not a firmware image.
enum class FwudProblem { Empty, BadChar };

// A .fwud image is text of hexadecimal digits and CR/LF only; nothing else in it
// is read, and one without a digit is empty. Answers the problem, or nothing for
// a valid image.
std::optional<FwudProblem> isFwudImage(QByteArrayView bytes);
