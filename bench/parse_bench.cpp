// velmora-cli parse as a user runs it: a 200 MB points file printed to /dev/null,
// as text and as JSON. Reports the rate and the peak resident memory against the
// file's size (targets: at least 50 MB/s, at most 3 times the file).
#include "benchsupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr qint64 kFileSize = 200'000'000;

// Points records with varied values and a damaged line every thousand, CR LF ends.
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
            if (i % 1000 == 999) {
                block += "24.01.31;12:3x:00;10,5;5920;0;3\r\n";
            } else {
                block += "24.0" + QByteArray::number(1 + i / 100000 % 9) + ".1" + QByteArray::number(i / 10000 % 10) + ';'
                    + QByteArray::number(10 + i / 3600 % 14) + ':' + QByteArray::number(10 + i / 60 % 50) + ':'
                    + QByteArray::number(10 + i % 50) + ';' + QByteArray::number(1 + i % 97) + '.'
                    + QByteArray::number(10 + i % 89) + ";59" + QByteArray::number(10 + i % 80) + ';'
                    + QByteArray::number(i % 2) + ';' + QByteArray::number(1 + i % 9) + "\r\n";
            }
            if (block.size() >= (1 << 20)) {
                written += out.write(block);
                block.clear();
            }
        }
        return file;
    }();
    return path;
}

// Runs the program with standard output on /dev/null; answers the wall time in
// seconds and the peak resident set in bytes.
std::pair<double, qint64> runCli(const QString &file, bool json)
{
    QByteArray path = QFile::encodeName(file);
    std::vector<char *> argv{const_cast<char *>(VELMORA_CLI), const_cast<char *>("parse"), path.data()};
    if (json)
        argv.push_back(const_cast<char *>("--json"));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = SteadyClock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, VELMORA_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, 0};
    return {microsecondsSince(start) / 1e6, qint64(usage.ru_maxrss) * 1024};
}

// Argument: 0 text, 1 --json.
void BM_CliParse(benchmark::State &state)
{
    const QString file = bigPointsFile();
    const qint64 size = QFile(file).size();
    qint64 peak = 0;
    for (auto _ : state) {
        const auto [seconds, rss] = runCli(file, state.range(0) == 1);
        if (seconds < 0) {
            state.SkipWithError("velmora-cli parse failed");
            return;
        }
        state.SetIterationTime(seconds);
        peak = std::max(peak, rss);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peakRssPerFileSize"] = double(peak) / double(size);
}

BENCHMARK(BM_CliParse)->ArgName("json")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace
