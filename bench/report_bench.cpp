// SPDX-License-Identifier: MIT
// velmora-cli report as a user runs it, on a points file of 100,000 records with a
// minimum that about 2 % of the readings fall below: --table outside (target: at most
// 1 s and 2 MB) and --table all, about 2,000 pages (target: at most 15 s and a peak
// resident memory of at most 150 MiB, the figure /usr/bin/time -f %M gives).
#include "benchsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kRecords = 100'000;

// The points file, written once; empty when it could not be written.
QString pointsFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QByteArray content = "SerialId;01234\r\n";
        for (qint64 i = 0; i < kRecords; ++i)
            content += pointsLine(i);
        const QString file = dir.filePath(QStringLiteral("0001.csv"));
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(content) == content.size() ? file : QString();
    }();
    return path;
}

// Argument: 0 for --table outside, 1 for --table all.
void BM_CliReport(benchmark::State &state)
{
    const QString file = pointsFile();
    if (file.isEmpty()) {
        state.SkipWithError("cannot write the points file");
        return;
    }
    const QByteArray table = state.range(0) == 0 ? "outside" : "all";
    const QString report = file + QStringLiteral(".pdf");
    const QByteArrayList arguments{VELMORA_CLI, "report", QFile::encodeName(file), "--out", QFile::encodeName(report),
                                   "--min", "3", "--nominal", "50", "--table", table};
    qint64 peak = 0;
    for (auto _ : state) {
        const ProcessRun run = runQuietly(arguments);
        if (!run.succeeded) {
            state.SkipWithError("velmora-cli report failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakRss);
    }
    state.counters["peakRssMiB"] = double(peak) / (1 << 20);
    state.counters["reportMB"] = double(QFile(report).size()) / 1e6;
}

BENCHMARK(BM_CliReport)->ArgName("all")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace
