// SPDX-License-Identifier: MIT
// velmora-cli parse as a user runs it: a 200 MB points file printed to /dev/null,
// as text and as JSON. Reports the rate and the peak resident memory against the
// file's size (targets: at least 50 MB/s, at most 3 times the file).
#include "benchsupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kFileSize = 200'000'000;

// Points records with varied values and a damaged line every thousand.
QString bigPointsFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("0001.csv"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        QByteArray block = "SerialId;01234\r\n";
        for (qint64 i = 0, written = 0; written < kFileSize; ++i) {
            block += pointsLine(i);
            if (block.size() >= (1 << 20)) {
                written += out.write(block);
                block.clear();
            }
        }
        return file;
    }();
    return path;
}

// Argument: 0 text, 1 --json.
void BM_CliParse(benchmark::State &state)
{
    const QString file = bigPointsFile();
    const qint64 size = QFile(file).size();
    qint64 peak = 0;
    for (auto _ : state) {
        QByteArrayList arguments{VELMORA_CLI, "parse", QFile::encodeName(file)};
        if (state.range(0) == 1)
            arguments.append("--json");
        const ProcessRun run = runQuietly(arguments);
        if (!run.succeeded) {
            state.SkipWithError("velmora-cli parse failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakRss);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peakRssPerFileSize"] = double(peak) / double(size);
}

BENCHMARK(BM_CliParse)->ArgName("json")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace
