// SPDX-License-Identifier: MIT
#pragma once

// The inspection report: measurement files laid out as a PDF that a technician hands
// to a client (title block with traceability lines, acceptance limits, a summary and
// verdict per file, the file's chart drawn as vector graphics, the readings table,
// and on every page "Page n of N", the title and each source file's SHA-256).
//
// How to call it:
// - writeReport() is blocking and does all its work on the calling thread. The
//   window runs it on a worker thread (QtConcurrent::run) with its own copies of the
//   options and sources (QByteArray is shared, not copied); the CLI runs it in place.
//   A QGuiApplication must exist (fonts); no window is needed.
// - Texts come from the dictionaries in `options.language`, read through a
//   Localization of the report's own, so the interface language is left alone; only
//   the charts' axis titles and tick numbers, drawn by the charts' own code, follow the
//   interface language.
// - `progress` is called on the calling thread after each page is written, with the
//   pages done and the total; from a worker, post it on to the GUI thread
//   (QMetaObject::invokeMethod with Qt::QueuedConnection).
// - Cancellation: keep a copy of the CancelToken and call cancel() from any thread;
//   the report stops before its next page and answers Cancelled.
// - The file is written through the whole-file writer (a temporary file renamed
//   over the target at the end), so a cancelled or failed report leaves nothing under
//   `path` and an older file there is kept.

#include "canceltoken.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace report {

// Which readings the table lists. Auto: all up to kAutoTableLimit records, else
// those outside the limits; the report says which it chose.
enum class TableMode { Auto, All, Outside, None };
enum class Paper { A4, Letter };

inline constexpr int kAutoTableLimit = 2000;

struct ReportOptions
{
    QString title;        // empty: the project and file name (or section) of the sources
    QString object;       // object or location
    QString inspector;
    QString organisation;
    QDate date;           // invalid: today
    std::optional<double> nominalMm;
    std::optional<double> minimumMm; // a counted reading below it fails the file
    TableMode table = TableMode::Auto;
    Paper paper = Paper::A4;
    QString language;     // "uk", "en" or "ru"; empty: the interface language
};

// The gauge a file came from, as far as it is known (a connected gauge), else empty.
struct GaugeDetails
{
    QString model;    // "VG-210"
    QString serial;   // empty: the file's own serial id
    QString firmware;
    // The gauge's tolerance band in hundredths of a millimetre, when known.
    std::optional<int> toleranceMin;
    std::optional<int> toleranceMax;
};

// One measurement file of the report.
struct ReportSource
{
    QString name;    // the file's name as stored
    QString project;
    QString section; // "metr", "a" or "b"
    QByteArray bytes; // the file as stored; its SHA-256 goes in every page's footer
    GaugeDetails gauge;
    // A-scan: the peaks the user marked, each by its 1-based index from the shallowest
    // (as the chart view's markHalfWave takes them); the report draws them and their distances.
    QList<int> marks;
};

// A report of more than one source starts with a summary table of all of them.
struct ReportInput
{
    ReportOptions options;
    QList<ReportSource> sources;
};

enum class ReportOutcome { Written, Cancelled };

using ReportProgress = std::function<void(int pagesDone, int pagesTotal)>;

// Writes the report to `path`. Throws AppError with the text to show when a source is
// no measurement file of its section or the file cannot be written.
ReportOutcome writeReport(const QString &path, const ReportInput &input, const CancelToken &cancel = {},
                          const ReportProgress &progress = {});

// Option values as the command line and the dialog spell them: "all", "outside",
// "none", "auto"; "a4", "letter". Nothing for another text.
std::optional<TableMode> tableModeFromText(const QString &text);
std::optional<Paper> paperFromText(const QString &text);

} // namespace report
