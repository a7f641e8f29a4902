// SPDX-License-Identifier: MIT
// A folder source over the host's folder commands: listing a points section of
// 500 files totalling 50 MB (every file is read to count its records).
#include "benchsupport.h"
#include "commandharness.h"
#include "folderstoragesource.h"
#include "hostfolderfs.h"

#include <QDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 500;
// Each file ends slightly larger, since whole records are appended until the size is reached.
constexpr qsizetype kFileSize = 100 * 1000; // 500 × 100 kB = 50 MB

// A 16-byte header plus 34-byte records: 2,940 records give 99,976 bytes, still short, so 2,941
// are written, 100,010 bytes.
QByteArray pointsFile()
{
    const QByteArray record = "24.01.31;12:34:56;10.05;5920;0;3\r\n";
    QByteArray bytes = "SerialId;01234\r\n";
    bytes.reserve(kFileSize + record.size());
    while (bytes.size() < kFileSize)
        bytes += record;
    return bytes;
}

void BM_ListPointsSection(benchmark::State &state)
{
    CommandHarness host;
    const QString root = host.pickRoot(QStringLiteral("card"));
    const QByteArray file = pointsFile();
    for (int i = 0; i < kFiles; ++i)
        host.put(QStringLiteral("card/Pipeline/%1.csv").arg(i, 4, 10, QLatin1Char('0')), file);
    FolderStorageSource::Options options;
    options.id = QStringLiteral("bench");
    FolderStorageSource source(std::make_shared<HostFolderFs>(host.commands(), root), options);

    std::vector<double> samples;
    for (auto _ : state) {
        qsizetype listed = 0;
        const auto start = SteadyClock::now();
        // The source and the count are passed as parameters, not captured, because a coroutine
        // lambda's captures die with the temporary lambda, while its parameters live in the
        // coroutine frame.
        const auto done = runFlagged([](FolderStorageSource &source, qsizetype &listed) -> QCoro::Task<> {
            listed = (co_await source.listFiles(QStringLiteral("Pipeline"), QStringLiteral("metr"))).size();
        }(source, listed));
        spinUntil([&] { return *done; }, 120000);
        const double seconds = microsecondsSince(start) / 1e6;
        // A timeout leaves the count at zero, so it fails here too.
        if (listed != kFiles) {
            state.SkipWithError("the section was not listed whole");
            break;
        }
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(samples);
    // Counts the real file size, 100,010 bytes, not kFileSize.
    state.SetBytesProcessed(state.iterations() * kFiles * file.size());
}

} // namespace

BENCHMARK(BM_ListPointsSection)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
