// SPDX-License-Identifier: MIT
// velmora-cli storage export as a user runs it: one workbook of points files from
// a folder in the gauge's layout, of 1 and 10 files of 100,000 records and of 100
// files of 10,000. Reports the peak resident memory of the whole process (target:
// at most 48 MiB at any size).
#include "benchsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

// Writes `files` points files of `records` records each into the project "Line 7".
bool writePointsFiles(const QString &root, qint64 files, qint64 records)
{
    if (!QDir(root).mkpath(QStringLiteral("Line 7")))
        return false;
    QByteArray content = "SerialId;01234\r\n";
    for (qint64 i = 0; i < records; ++i)
        content += pointsLine(i);
    for (qint64 n = 1; n <= files; ++n) {
        QFile file(QStringLiteral("%1/Line 7/%2.csv").arg(root).arg(n, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    return true;
}

// A gauge's folder holding the files, made once per size; empty when it could not be written.
QString gaugeFolder(qint64 files, qint64 records)
{
    static std::map<std::pair<qint64, qint64>, std::unique_ptr<QTemporaryDir>> folders;
    std::unique_ptr<QTemporaryDir> &dir = folders[{files, records}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        if (!writePointsFiles(dir->path(), files, records))
            return {};
    }
    return dir->path();
}

// Arguments: the number of files in the workbook, the records of each.
void BM_CliExportBook(benchmark::State &state)
{
    const QString folder = gaugeFolder(state.range(0), state.range(1));
    if (folder.isEmpty()) {
        state.SkipWithError("cannot write the gauge's folder");
        return;
    }
    const QString book = folder + QStringLiteral("/book.xlsx");
    const QByteArrayList arguments{VELMORA_CLI, "storage", "export", "--dir", QFile::encodeName(folder), "Line 7", "metr",
                                   "--out", QFile::encodeName(book)};
    qint64 peak = 0;
    for (auto _ : state) {
        const ProcessRun run = runQuietly(arguments);
        if (!run.succeeded) {
            state.SkipWithError("velmora-cli storage export failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakRss);
    }
    state.counters["peakRssMiB"] = double(peak) / (1 << 20);
    state.counters["bookMB"] = double(QFile(book).size()) / 1e6;
}

BENCHMARK(BM_CliExportBook)->ArgNames({"files", "records"})->Args({1, 100'000})->Args({10, 100'000})->Args({100, 10'000})
    ->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace
