// SPDX-License-Identifier: MIT
// Fuzz entry point of record deletion. The first byte picks the index (from -1
// to one past the last record), the rest is the file. A valid index takes away
// exactly one line, byte for byte, and exactly the record the parser gave that
// index; any other index fails with RangeError.
#include "formaterrors.h"
#include "pointsfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qint64 count = countRecords(bytes);
    const qint64 index = qint64(data[0]) % (count + 2) - 1;
    QByteArray result;
    try {
        result = removeRecord(bytes, index);
    } catch (const RangeError &) {
        if (index >= 0 && index < count)
            std::abort();
        return 0;
    }
    if (index < 0 || index >= count || countRecords(result) != count - 1)
        std::abort();

    // The result is the input with one run of bytes cut out.
    qsizetype head = 0;
    while (head < result.size() && result[head] == bytes[head])
        ++head;
    const qsizetype cut = bytes.size() - result.size();
    if (cut <= 0 || QByteArrayView(result).sliced(head) != bytes.sliced(head + cut))
        std::abort();

    const PointsFile before = parsePoints(bytes);
    const PointsFile after = parsePoints(result);
    qsizetype j = 0;
    for (const PointsRecord &record : before.records) {
        if (record.index == index)
            continue;
        PointsRecord expected = record;
        if (record.index > index) {
            --expected.index;
            --expected.line;
        }
        if (j >= after.records.size() || after.records[j] != expected)
            std::abort();
        ++j;
    }
    if (j != after.records.size())
        std::abort();
    return 0;
}
