// SPDX-License-Identifier: MIT
// Fuzz entry point of the points parser: any bytes parse without failing, the
// count on raw bytes agrees with the parser, and every line after the header is
// either a record or a warning, in order.
#include "pointsfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PointsFile file = parsePoints(bytes);
    if (file.recordCount != countRecords(bytes))
        std::abort();
    qint64 badRecords = 0;
    for (const ParseWarning &warning : file.warnings)
        badRecords += warning.code == ParseCode::BadRecord;
    if (file.records.size() + badRecords != file.recordCount)
        std::abort();
    qint64 previous = -1;
    for (const PointsRecord &record : file.records) {
        if (record.index <= previous || record.line != record.index + 2 || record.index >= file.recordCount)
            std::abort();
        if (record.date.size() != 10 || record.time.size() != 8 || record.thickness < 0)
            std::abort();
        previous = record.index;
    }
    return 0;
}
