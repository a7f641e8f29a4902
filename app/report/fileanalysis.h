// SPDX-License-Identifier: MIT
#pragma once

#include "readings.h"
#include "runningstats.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace report {

enum class Verdict { Pass, Fail, NoLimits, NoReadings };

// What a report says of one file: the file views' statistics of its counted (non-zero)
// readings, where the minimum lies, the readings outside the limits and the verdict.
struct FileAnalysis
{
    qint64 readings = 0; // zero ones included
    qint64 zeros = 0;
    std::optional<StatsSnapshot> stats;
    std::optional<Reading> minimum; // the first reading at the minimum
    qint64 belowMinimum = 0;
    qint64 belowTolerance = 0;
    qint64 aboveTolerance = 0;
    qint64 outside = 0; // readings outside any limit, each once
    QString firstTime;  // "YYYY-MM-DD hh:mm:ss" of the earliest and latest reading
    QString lastTime;
    QList<int> speeds; // m/s, each value once, in file order
    QList<std::optional<int>> modes;
    QList<int> probes;
    QString serial; // the file's own serial id
    QString sha256; // hex of the file's bytes
    Limits limits;
    Verdict verdict = Verdict::NoLimits;
};

// Reads the file once. A file with a counted reading below the minimum fails; without
// a minimum there is no verdict.
FileAnalysis analyseFile(const ReportSource &source, const Limits &limits);

// Fail when any file fails, else Pass when any passes, else the first file's verdict.
Verdict overallVerdict(const QList<FileAnalysis> &files);

} // namespace report
