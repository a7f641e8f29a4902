// SPDX-License-Identifier: MIT
// Fuzz entry point of the B-scan parser: any bytes parse without failing, warnings
// come in line order, and no value is negative.
#include "bscan.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const BScan scan = parseBScan(bytes);
    qint64 previous = -1;
    for (const ParseWarning &warning : scan.warnings) {
        if (warning.line <= previous)
            std::abort();
        previous = warning.line;
    }
    for (const int value : scan.values) {
        if (value < 0)
            std::abort();
    }
    if (scan.mode != modeKind(scan.modeRaw))
        std::abort();
    return 0;
}
