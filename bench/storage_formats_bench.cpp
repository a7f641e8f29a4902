// SPDX-License-Identifier: MIT
// Measurement file formats: the points parser's rate, counting records on raw
// bytes, and deleting one record from a 10 MB points file.
#include "benchsupport.h"
#include "pointsfile.h"

#include <benchmark/benchmark.h>

namespace {

// A points file of about `size` bytes with CR LF endings, varied values, a new
// day every 500 records (`dayEvery` 1: every record) and a bad line every
// thousand records, as the gauge and damaged copies write them.
QByteArray pointsFile(qsizetype size, int dayEvery)
{
    QByteArray bytes = "SerialId;012345\r\n";
    bytes.reserve(size + 64);
    for (int i = 0; bytes.size() < size; ++i) {
        if (i % 1000 == 999) {
            bytes += "24.01.31;12:3x:00;10,5;5920;0;3\r\n";
            continue;
        }
        const int hundredths = 150 + (i * 37) % 9000;
        const int day = i / dayEvery;
        bytes += "24." + QByteArray::number(1 + day % 12).rightJustified(2, '0') + '.'
            + QByteArray::number(1 + day % 28).rightJustified(2, '0') + ';'
            + QByteArray::number(i / 3600 % 24).rightJustified(2, '0') + ':'
            + QByteArray::number(i / 60 % 60).rightJustified(2, '0') + ':'
            + QByteArray::number(i % 60).rightJustified(2, '0') + ';' + QByteArray::number(hundredths / 100) + '.'
            + QByteArray::number(hundredths % 100).rightJustified(2, '0') + ';' + QByteArray::number(5900 + i % 50)
            + ';' + QByteArray::number(i % 2) + ';' + QByteArray::number(1 + i % 10) + "\r\n";
    }
    return bytes;
}

const QByteArray &tenMegabytes()
{
    static const QByteArray bytes = pointsFile(10 * 1024 * 1024, 500);
    return bytes;
}

// Argument: records per day (1 is the worst case, a new date on every line).
void BM_ParsePoints(benchmark::State &state)
{
    const QByteArray bytes = state.range(0) == 500 ? tenMegabytes() : pointsFile(10 * 1024 * 1024, int(state.range(0)));
    for (auto _ : state) {
        const PointsFile file = parsePoints(bytes);
        benchmark::DoNotOptimize(file.records.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_CountRecords(benchmark::State &state)
{
    const QByteArray &bytes = tenMegabytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(countRecords(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Deleting a record near the end: the walk to its line is the longest.
void BM_RemoveRecord10MB(benchmark::State &state)
{
    const QByteArray &bytes = tenMegabytes();
    const qint64 index = countRecords(bytes) - 2;
    for (auto _ : state) {
        const QByteArray result = removeRecord(bytes, index);
        benchmark::DoNotOptimize(result.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(BM_ParsePoints)->Arg(500)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_CountRecords)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RemoveRecord10MB)->Unit(benchmark::kMillisecond)->Repetitions(5);
