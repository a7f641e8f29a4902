// SPDX-License-Identifier: MIT
#include "benchsupport.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

int runBenchmarks(int argc, char **argv)
{
    // Initialize removes the options it recognises from argc and argv. Anything left over is
    // reported, and the run ends with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    // For an even count this is the upper of the two middle values: {4, 1, 3, 2} gives 3.
    const auto middle = samples.begin() + qsizetype(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

double microsecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
}

QByteArray pointsLine(qint64 i)
{
    // Every thousandth line (i = 999, 1999, …) is this same fixed line, whose time field is not
    // all digits.
    if (i % 1000 == 999)
        return "24.01.31;12:3x:00;10,5;5920;0;3\r\n";
    // i = 0 gives "24.01.10;10:10:10;1.10;5910;0;1". Each field changes with i at a different
    // rate, so neighbouring lines differ.
    return "24.0" + QByteArray::number(1 + i / 100000 % 9) + ".1" + QByteArray::number(i / 10000 % 10) + ';'
        + QByteArray::number(10 + i / 3600 % 14) + ':' + QByteArray::number(10 + i / 60 % 50) + ':'
        + QByteArray::number(10 + i % 50) + ';' + QByteArray::number(1 + i % 97) + '.' + QByteArray::number(10 + i % 89)
        + ";59" + QByteArray::number(10 + i % 80) + ';' + QByteArray::number(i % 2) + ';' + QByteArray::number(1 + i % 9)
        + "\r\n";
}

ProcessRun runQuietly(const QByteArrayList &arguments)
{
    // posix_spawn takes mutable char pointers. The copy gives them storage that lasts through the
    // call.
    QByteArrayList owned = arguments;
    std::vector<char *> argv;
    for (QByteArray &argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output goes to /dev/null; standard error still goes where the benchmark's own
    // does.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = SteadyClock::now();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument must be the program's path.
    const int spawned = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ProcessRun run;
    // wait4 also returns the child's resource usage. If the spawn fails, usage stays zeroed, and
    // so do the CPU time and peak memory.
    run.succeeded = spawned == 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.seconds = microsecondsSince(start) / 1e6;
    // ru_maxrss is treated as KiB here.
    run.peakRss = qint64(usage.ru_maxrss) * 1024;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { timedOut = true; });
    timer.start(timeoutMs);
    // WaitForMoreEvents sleeps until an event arrives. The timer's timeout is itself an event, so
    // the wait ends once timeoutMs has passed.
    while (!done() && !timedOut)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Checked once more, so a condition met just as the timer fired still counts as done.
    return done();
}
