// velmora-cli storage export as a user runs it: one workbook of one or of three
// 100,000-record points files from a folder in the gauge's layout. Reports the
// peak resident memory of the whole process (target: at most 48 MiB either way).
#include "benchsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kRecords = 100'000;
const QByteArrayList kFiles{"0001.csv", "0002.csv", "0003.csv"};

// A gauge's folder with the project "Line 7" holding the three points files;
// empty when it could not be written.
QString gaugeFolder()
{
    static QTemporaryDir dir;
    static const QString path = []() -> QString {
        if (!QDir(dir.path()).mkpath(QStringLiteral("Line 7")))
            return {};
        QByteArray content = "SerialId;01234\r\n";
        for (qint64 i = 0; i < kRecords; ++i)
            content += pointsLine(i);
        for (const QByteArray &name : kFiles) {
            QFile file(dir.filePath(QStringLiteral("Line 7/") + QString::fromLatin1(name)));
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                return {};
        }
        return dir.path();
    }();
    return path;
}

// Argument: the number of files in the workbook.
void BM_CliExportBook(benchmark::State &state)
{
    const QString folder = gaugeFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("cannot write the gauge's folder");
        return;
    }
    const QString book = folder + QStringLiteral("/book.xlsx");
    QByteArrayList arguments{VELMORA_CLI, "storage", "export", "--dir", QFile::encodeName(folder), "Line 7", "metr"};
    arguments += kFiles.mid(0, state.range(0));
    arguments += {"--out", QFile::encodeName(book)};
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

BENCHMARK(BM_CliExportBook)->ArgName("files")->Arg(1)->Arg(3)->UseManualTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace
