// SPDX-License-Identifier: MIT
// Fuzz entry point of the A-scan parser: only an image shorter than its header
// fails, and no point is read past the end of the bytes.
#include "ascan.h"
#include "formaterrors.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const AScan scan = parseAScan(bytes);
        if (bytes.size() < AScan::kHeaderSize)
            std::abort();
        if (scan.points.size() > AScan::kMaxPoints || scan.points.size() > (bytes.size() - AScan::kHeaderSize) / 8)
            std::abort();
        // Header bytes above 99 widen their part of the date-time beyond two digits.
        if (scan.datetime.size() < 19 || scan.datetime.size() > 25 || scan.warnings.size() > 3)
            std::abort();
    } catch (const FormatError &) {
        if (bytes.size() >= AScan::kHeaderSize)
            std::abort();
    }
    return 0;
}
