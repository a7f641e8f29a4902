// SPDX-License-Identifier: MIT
#include "fileanalysis.h"

#include "ascan.h"
#include "bscan.h"
#include "pointsfile.h"

#include <QCryptographicHash>

namespace report {

namespace {

// Keeps the first occurrence of each value in arrival order; contains() is a linear search.
template<typename T>
void addOnce(QList<T> &list, const T &value)
{
    if (!list.contains(value))
        list.append(value);
}

// The section picks the parser. Any section other than "a" or "b" is read as a points file. A
// missing B-scan or points serial gives an empty string.
QString serialOf(const ReportSource &source)
{
    if (source.section == QLatin1String("a"))
        return QString::number(parseAScan(source.bytes).serialId);
    if (source.section == QLatin1String("b"))
        return parseBScan(source.bytes).serialId.value_or(QString());
    return PointsReader(source.bytes).serialId().value_or(QString());
}

// Checked in this order: with no minimum limit the verdict is NoLimits even when nothing was read.
// NoReadings applies only when a minimum exists but no statistics came out.
Verdict verdictOf(const FileAnalysis &file)
{
    if (!file.limits.minimum)
        return Verdict::NoLimits;
    if (!file.stats)
        return Verdict::NoReadings;
    return file.belowMinimum > 0 ? Verdict::Fail : Verdict::Pass;
}

} // namespace

FileAnalysis analyseFile(const ReportSource &source, const Limits &limits)
{
    FileAnalysis file;
    file.limits = limits;
    RunningStats stats;
    // Counts every reading, zeros included. Times are compared as "date time" text, which orders
    // correctly for fixed-width text. The isEmpty test is needed because no text sorts below the
    // empty firstTime, while lastTime needs none.
    forEachReading(source, [&](const Reading &reading) {
        ++file.readings;
        if (!reading.date.isEmpty()) {
            const QString when = reading.date + u' ' + reading.time;
            if (file.firstTime.isEmpty() || when < file.firstTime)
                file.firstTime = when;
            if (when > file.lastTime)
                file.lastTime = when;
        }
        if (reading.speed)
            addOnce(file.speeds, *reading.speed);
        addOnce(file.modes, reading.modeRaw);
        if (reading.probe)
            addOnce(file.probes, *reading.probe);
        // A zero or negative thickness is only tallied in `zeros`. It is kept out of the minimum,
        // the statistics and all limit counts.
        if (reading.thickness <= 0) {
            ++file.zeros;
            return;
        }
        // The strict < keeps the first of several equal minimum readings.
        if (!file.minimum || reading.thickness < file.minimum->thickness)
            file.minimum = reading;
        stats.add(reading.thickness);
        file.belowMinimum += limits.belowMinimum(reading.thickness);
        file.belowTolerance += limits.belowTolerance(reading.thickness);
        file.aboveTolerance += limits.aboveTolerance(reading.thickness);
        file.outside += limits.outside(reading.thickness);
    });
    file.stats = stats.snapshot();
    file.serial = serialOf(source);
    // SHA-256 over the whole file's bytes, in lowercase hex from toHex.
    file.sha256 = QString::fromLatin1(QCryptographicHash::hash(source.bytes, QCryptographicHash::Sha256).toHex());
    file.verdict = verdictOf(file);
    return file;
}

// Fail is looked for across all files before Pass: [Pass, Fail] gives Fail. [NoReadings, NoLimits]
// gives the first file's NoReadings, and an empty list gives NoLimits.
Verdict overallVerdict(const QList<FileAnalysis> &files)
{
    for (const Verdict verdict : {Verdict::Fail, Verdict::Pass}) {
        for (const FileAnalysis &file : files) {
            if (file.verdict == verdict)
                return verdict;
        }
    }
    return files.isEmpty() ? Verdict::NoLimits : files.first().verdict;
}

} // namespace report
