// SPDX-License-Identifier: MIT
#pragma once

// What every benchmark program shares: an event loop to spin, medians, the run of
// the registered benchmarks, and a main() that runs them inside a QCoreApplication
// (benchmain.cpp, left out of programs with their own, such as those that draw).
#include "detachedtask.h"

#include <QByteArrayList>
#include <QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using SteadyClock = std::chrono::steady_clock;

// Runs the registered benchmarks with the command line's options; the exit status.
int runBenchmarks(int argc, char **argv);

double median(std::vector<double> samples);
double microsecondsSince(SteadyClock::time_point start);

// The i-th line of a synthetic points file: varied values, a damaged line every
// thousand, CR LF ends.
QByteArray pointsLine(qint64 i);

// One run of a program with its standard output on /dev/null.
struct ProcessRun
{
    bool succeeded = false; // started and exited with status 0
    double seconds = 0;     // wall time
    double cpuSeconds = 0;  // user and system time
    qint64 peakRss = 0;     // bytes
};
ProcessRun runQuietly(const QByteArrayList &arguments);

// Runs the event loop until `done` holds; false after `timeoutMs`.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000);

// Starts `task`; the answered flag rises when it ends, however it ends.
template<typename T>
std::shared_ptr<bool> runFlagged(QCoro::Task<T> task)
{
    auto flag = std::make_shared<bool>(false);
    startDetached(
        [](QCoro::Task<T> task, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            try {
                co_await task;
            } catch (...) {
            }
            *flag = true;
        }(std::move(task), flag));
    return flag;
}
