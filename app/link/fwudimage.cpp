#include "fwudimage.h"

#include <algorithm>

namespace {

bool isImageByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '\r' || c == '\n';
}

} // namespace

std::optional<FwudProblem> isFwudImage(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return FwudProblem::Empty;
    if (!std::all_of(bytes.begin(), bytes.end(), isImageByte))
        return FwudProblem::BadChar;
    return std::nullopt;
}
