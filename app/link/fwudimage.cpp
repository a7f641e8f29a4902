// SPDX-License-Identifier: MIT
#include "fwudimage.h"

#include <algorithm>

namespace {

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool isImageByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || isLineBreak(c);
}

} // namespace

std::optional<FwudProblem> isFwudImage(QByteArrayView bytes)
{
    // Any byte other than a hex digit or CR/LF makes the image bad, even when it also has no
    // digit: "12G" gives BadChar. Empty input passes this check.
    if (!std::all_of(bytes.begin(), bytes.end(), isImageByte))
        return FwudProblem::BadChar;
    // Example: "\r\n" and empty input have no digit and give Empty.
    if (std::all_of(bytes.begin(), bytes.end(), isLineBreak))
        return FwudProblem::Empty;
    return std::nullopt;
}
