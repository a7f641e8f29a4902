// SPDX-License-Identifier: MIT
#include "storagetransfers.h"

#include "exportsheets.h"
#include "folderstoragesource.h"
#include "format.h"
#include "localization.h"
#include "savefiles.h"
#include "storagenames.h"
#include "xlsxbook.h"

#include <QCollator>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

// The sections a project copy takes, in order.
const QStringList kCopiedKinds{QStringLiteral("metr"), QStringLiteral("a"), QStringLiteral("b")};

// Bytes in hand, as saveWhileBusy takes them.
QCoro::Task<QByteArray> madeAlready(QByteArray bytes)
{
    // Returns the bytes unchanged, so an export whose data is already made can go through
    // saveWhileBusy like those that still have to read.
    co_return bytes;
}

// One section's listing outcome: its files, or the failure caught while listing them, which
// copyProject rethrows only after every listing has returned.
struct Listing
{
    QList<FileEntry> files;
    std::exception_ptr failure;
};

// A listing that keeps its failure, so that concurrent listings can all be awaited.
QCoro::Task<Listing> listKeepingFailure(std::shared_ptr<StorageSource> source, QString project, QString kind)
{
    Listing listing;
    try {
        listing.files = co_await source->listFiles(project, kind);
    } catch (...) {
        // Because every failure is caught here, awaiting this task never throws, so one failing
        // section cannot leave the other listings unawaited.
        listing.failure = std::current_exception();
    }
    co_return listing;
}

// The names of a section's files; none when it cannot be listed (a project the
// target lacks; a source that fails is reported by the copy itself).
QCoro::Task<QStringList> namesIn(std::shared_ptr<StorageSource> source, QString project, QString kind)
{
    QStringList names;
    try {
        for (const FileEntry &file : co_await source->listFiles(project, kind))
            names.append(file.name);
    } catch (...) {
        // A section that cannot be listed counts as empty, so mayReplace skips it as a source
        // section and finds no clashes in it as a target section.
        names.clear();
    }
    co_return names;
}

// The file names of a request: its own, or the section's as listed; in collation order.
QCoro::Task<QStringList> exportNames(std::shared_ptr<StorageSource> source, StorageTransfers::ExportRequest request)
{
    QStringList names;
    // A request's own names are used as given, without checking them against the section's
    // listing.
    if (request.names) {
        names = *request.names;
    } else {
        // A listing failure here propagates to exportXlsx's catch, which puts it on the error
        // line.
        for (const FileEntry &file : co_await source->listFiles(request.prj, request.kind))
            names.append(file.name);
    }
    // The collation is always the Ukrainian locale's, so given names and listed names end in the
    // same order; for example "b.csv" and "a.csv" give the sheet or file for "a.csv" first.
    QCollator collator(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    std::sort(names.begin(), names.end(), collator);
    co_return names;
}

// A list of names, or nothing when the value is absent or null.
std::optional<QStringList> namesOf(const QVariant &names)
{
    // An invalid or null value means the whole section. An empty list stays a list, so a request
    // naming no files exports nothing and shows the empty-export notice.
    if (!names.isValid() || names.isNull())
        return std::nullopt;
    return names.toStringList();
}

} // namespace

StorageTransfers::ExportRequest StorageTransfers::ExportRequest::fromMap(const QVariantMap &map)
{
    // Missing keys become empty strings; `names` keeps its absence, which toMap preserves.
    return {map.value(QStringLiteral("sourceId")).toString(), map.value(QStringLiteral("prj")).toString(),
            map.value(QStringLiteral("kind")).toString(), map.value(QStringLiteral("mode")).toString(),
            namesOf(map.value(QStringLiteral("names")))};
}

QVariantMap StorageTransfers::ExportRequest::toMap() const
{
    QVariantMap map{{QStringLiteral("sourceId"), sourceId}, {QStringLiteral("prj"), prj}, {QStringLiteral("kind"), kind},
                    {QStringLiteral("mode"), mode}};
    // Absent names are left out of the map rather than stored as null; namesOf reads either back
    // as absent.
    if (names)
        map.insert(QStringLiteral("names"), *names);
    return map;
}

// Keeps references only, so the commands and the browser must outlive these transfers.
StorageTransfers::StorageTransfers(HostCommands &commands, StorageBrowser &browser)
    : m_commands(commands)
    , m_browser(browser)
{
}

QCoro::Task<> StorageTransfers::saveToPc(QString name)
{
    const std::optional<StorageBrowser::SelectedSource> selected = m_browser.selectedSource();
    // Without a selected source nothing happens and no notice is shown.
    if (!selected)
        co_return;
    // Named before the await: GCC 12 mishandles temporaries built inside one.
    QCoro::Task<QByteArray> bytes = bytesOf(selected->source, selected->selection, name);
    // bytesOf reuses the open file's bytes when this name is the open one in the selection;
    // otherwise it reads from the source.
    co_await saveWhileBusy(name, std::move(bytes));
}

// Answers nothing when the source is gone, the folder pick is dismissed or fails, no names are
// found, the save dialog is dismissed, or a read or write fails; otherwise the counts and where
// they went.
QCoro::Task<std::optional<StorageTransfers::ExportResult>> StorageTransfers::exportXlsx(ExportRequest request)
{
    const std::shared_ptr<StorageSource> source = m_browser.sourceOf(request.sourceId);
    if (!source)
        co_return std::nullopt;
    // Mode "files" writes one workbook per file into a chosen folder; any other mode builds one
    // workbook with a sheet per file.
    const bool files = request.mode == QLatin1String("files");
    const bool bscans = request.kind == QLatin1String("b");
    const QString display = projectDisplayName(request.prj);
    // One named file gives that file's base name, e.g. "r1.csv" gives "r1" and later "r1.xlsx";
    // otherwise the project's display name, with " B-scan" added for kind "b".
    const QString bookName = (request.names && request.names->size() == 1)
        ? withoutCsvExtension(request.names->first())
        : (bscans ? display + QStringLiteral(" B-scan") : display);

    std::optional<ExportFolder> folder;
    if (files) {
        try {
            // The folder is asked for before busy is set, so a dismissed or failed pick leaves the
            // browser's busy flag and progress line untouched.
            folder = co_await pickExportFolder(m_commands);
        } catch (...) {
            m_browser.setErrorFrom(std::current_exception());
            co_return std::nullopt;
        }
        if (!folder)
            co_return std::nullopt;
    }

    m_browser.setBusy(true);
    std::optional<ExportResult> result;
    try {
        const QStringList names = co_await exportNames(source, request);
        if (names.isEmpty()) {
            m_browser.setNotice(translate(QStringLiteral("storage.exportXlsxEmpty")));
        } else {
            StorageBrowser::Task progress{translate(QStringLiteral("storage.exporting"), {{QStringLiteral("name"), display}}),
                                          0, int(names.size())};
            m_browser.setTask(progress);
            // Taken once: cancelTask cancels the current token and then installs a fresh one, so
            // this loop follows the token current when it began and an export started after a
            // cancel is not stopped by it.
            const CancelToken cancel = m_cancel;
            XlsxBook workbook;
            for (const QString &name : names) {
                // Checked before each file, so a file already being read or written finishes
                // first.
                if (cancel.isCancelled())
                    break;
                const QByteArray bytes = co_await source->readFile(request.prj, request.kind, name);
                const QString base = withoutCsvExtension(name);
                // In folder mode each file's workbook is written as soon as it is made; in book
                // mode sheets gather in memory until the end.
                if (folder) {
                    const QString fileName = base + QStringLiteral(".xlsx");
                    co_await folder->write(fileName, measurementBook(request.kind, base, bytes));
                } else {
                    addMeasurementSheet(workbook, request.kind, base, bytes);
                }
                ++progress.done;
                m_browser.setTask(progress);
            }
            // Cancelled is derived from the counts: with 5 names and a cancel after 2 files, done
            // 2 is below total 5; a cancel after the last file leaves done equal to total and
            // counts as complete.
            const Written written{progress.done, progress.total, progress.done < progress.total};
            // Files already written to a folder stay there, so a stopped folder export still
            // reports its count, while a stopped workbook is dropped and reports 0 done.
            if (folder)
                result = ExportResult{written, folder->label(), std::nullopt};
            else if (written.cancelled)
                result = ExportResult{Written{0, written.total, true}, std::nullopt, std::nullopt}; // a workbook of only some files is not written
            else {
                const QString fileName = bookName + QStringLiteral(".xlsx");
                // A dismissed save dialog gives no path and leaves the result empty, so the caller
                // shows nothing.
                if (const std::optional<QString> saved = co_await saveBytes(m_commands, fileName, workbook.finish()))
                    result = ExportResult{written, std::nullopt, saved};
            }
        }
    } catch (...) {
        m_browser.setErrorFrom(std::current_exception());
        // Any failure drops the result, so the caller shows only the error line.
        result.reset();
    }
    // The progress line and busy flag are cleared on every path past setBusy(true), failure and
    // cancel included, since the catch swallows the exception.
    m_browser.setTask(std::nullopt);
    m_browser.setBusy(false);
    co_return result;
}

QCoro::Task<> StorageTransfers::exportXlsxNotify(ExportRequest request)
{
    // Read before the request is moved into exportXlsx.
    const bool files = request.mode == QLatin1String("files");
    const std::optional<ExportResult> result = co_await exportXlsx(std::move(request));
    if (!result)
        co_return;
    // A stopped export shows how far it got instead of a done notice.
    if (result->written.cancelled) {
        notifyStopped(result->written);
        co_return;
    }
    const QVariantMap vars{{QStringLiteral("n"), result->written.n}, {QStringLiteral("folder"), result->folder.value_or(QString())},
                           {QStringLiteral("path"), result->file.value_or(QString())}};
    // A folder export names the folder and offers to open it; a "files" result without a folder
    // gets a plain notice; a saved workbook offers the folder holding the saved file.
    if (result->folder)
        m_browser.setNoticeIn(translate(QStringLiteral("storage.exportXlsxFilesDone"), vars), *result->folder);
    else if (files)
        m_browser.setNotice(translate(QStringLiteral("storage.exportXlsxDownloaded"), vars));
    else
        m_browser.setNoticeIn(translate(QStringLiteral("storage.exportXlsxDone"), vars), QFileInfo(*result->file).absolutePath());
}

QList<StorageTransfers::ExportMenuItem> StorageTransfers::exportMenuItems(const ExportMenuArgs &args) const
{
    // Both items share one enabled flag: off while the browser is busy or when count is 0 or less.
    const bool enabled = !m_browser.busy() && args.count > 0;
    const auto item = [&](const QString &label, const QString &mode) {
        // The two requests differ only in mode, "book" or "files", and carry the caller's names or
        // their absence.
        return ExportMenuItem{label + QStringLiteral("…"), enabled, ExportRequest{args.sourceId, args.prj, args.kind, mode, args.names}};
    };
    return {item(args.bookLabel, QStringLiteral("book")), item(args.filesLabel, QStringLiteral("files"))};
}

QVariantList StorageTransfers::exportMenu(const QVariantMap &args) const
{
    // Missing keys give empty strings and count 0, which disables both items.
    const ExportMenuArgs menu{args.value(QStringLiteral("sourceId")).toString(), args.value(QStringLiteral("prj")).toString(),
                              args.value(QStringLiteral("kind")).toString(),     namesOf(args.value(QStringLiteral("names"))),
                              args.value(QStringLiteral("count")).toInt(),       args.value(QStringLiteral("book")).toString(),
                              args.value(QStringLiteral("files")).toString()};
    QVariantList items;
    for (const ExportMenuItem &item : exportMenuItems(menu)) {
        items.append(QVariantMap{{QStringLiteral("label"), item.label}, {QStringLiteral("enabled"), item.enabled},
                                 {QStringLiteral("request"), item.request.toMap()}});
    }
    return items;
}

QCoro::Task<> StorageTransfers::exportOpenFile(QString format)
{
    // Nothing happens without an open file or when the open file is of kind "a".
    if (!m_browser.openFile() || m_browser.openFile()->kind == QLatin1String("a"))
        co_return;
    const StorageBrowser::OpenFile open = *m_browser.openFile();
    const std::shared_ptr<StorageSource> source = m_browser.sourceOf(open.sourceId);
    // A file holding its bytes can still be exported after its source has gone; any other needs
    // the source to read it.
    if (!open.holdsBytes() && !source)
        co_return;
    const bool csv = format == QLatin1String("csv");
    // With open name "r1.csv", format "csv" saves "r1.csv" and any other format saves "r1.xlsx".
    const QString name = stripExtension(open.name) + (csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx"));
    // The open file was copied above, so the export works from the file open when it began even if
    // another is opened meanwhile.
    QCoro::Task<QByteArray> bytes = measurementExport(open, source, csv);
    co_await saveWhileBusy(name, std::move(bytes));
}

QCoro::Task<QByteArray> StorageTransfers::measurementExport(StorageBrowser::OpenFile open,
                                                            std::shared_ptr<StorageSource> source, bool csv)
{
    const QString base = stripExtension(open.name);
    const StorageBrowser::Selection section{open.sourceId, open.project, open.kind}; // named: g++ 12 and braced lists in co_await
    // bytesOf uses the browser's open copy when it still matches this section and name, else reads
    // the source.
    const QByteArray data = co_await bytesOf(source, section, open.name);
    // CSV is one sheet serialised as text; otherwise a whole workbook is built.
    co_return csv ? sheetCsv(measurementSheet(open.kind, base, data)) : measurementBook(open.kind, base, data);
}

QCoro::Task<QByteArray> StorageTransfers::bytesOf(std::shared_ptr<StorageSource> source,
                                                  StorageBrowser::Selection section, QString name)
{
    // Held bytes are reused only when this exact section and name is the open file, saving a
    // second read; any other file is read from the source.
    if (m_browser.isOpen(section, name) && m_browser.openFile()->holdsBytes())
        co_return m_browser.openFile()->data;
    co_return co_await source->readFile(section.project, section.kind, name);
}

QCoro::Task<> StorageTransfers::exportOpenPng(QByteArray png)
{
    // The reference is used only before the first await, to build the file name.
    const std::optional<StorageBrowser::OpenFile> &open = m_browser.openFile();
    if (!open)
        co_return;
    const QString name = stripExtension(open->name) + QStringLiteral(".png");
    QCoro::Task<QByteArray> bytes = madeAlready(std::move(png));
    co_await saveWhileBusy(name, std::move(bytes));
}

// Busy stays set while the bytes are made and the save dialog runs; a dismissed dialog shows no
// notice, and any failure from making or saving the bytes goes to the error line before busy is
// cleared.
QCoro::Task<> StorageTransfers::saveWhileBusy(QString name, QCoro::Task<QByteArray> bytes)
{
    m_browser.setBusy(true);
    try {
        // Awaiting the task here brings its failures, such as a read error inside bytesOf, into
        // this catch.
        const QByteArray made = co_await std::move(bytes);
        if (const std::optional<QString> saved = co_await saveBytes(m_commands, name, made))
            notifySaved(*saved);
    } catch (...) {
        m_browser.setErrorFrom(std::current_exception());
    }
    m_browser.setBusy(false);
}

void StorageTransfers::notifySaved(const QString &path)
{
    // The notice offers to open the folder holding the saved file.
    m_browser.setNoticeIn(translate(QStringLiteral("storage.savedFile"), {{QStringLiteral("path"), path}}),
                          QFileInfo(path).absolutePath());
}

QCoro::Task<> StorageTransfers::showNoticeFolder()
{
    try {
        // Opening an empty notice folder is passed on as is; any failure goes to the error line.
        co_await showFolder(m_commands, m_browser.noticeFolder());
    } catch (...) {
        m_browser.setErrorFrom(std::current_exception());
    }
}

QList<StorageTransfers::CopyTarget> StorageTransfers::copyTargets() const
{
    QList<CopyTarget> found;
    for (const StorageBrowser::SourceRecord &source : m_browser.sources()) {
        // The gauge source is never a target; a source must be ready and writable, and only folder
        // sources are kept.
        if (source.kind == QLatin1String("device") || source.state != QLatin1String("ready") || !source.source->writable())
            continue;
        if (auto folder = std::dynamic_pointer_cast<FolderStorageSource>(source.source))
            found.append(CopyTarget{source.id, folder, source.label});
    }
    return found;
}

// No target asks the browser to open a folder under the copy's title and looks again; one target
// is taken without asking; several go to the chooser, listed by each source's root where known,
// else by its label.
QCoro::Task<std::optional<StorageTransfers::CopyTarget>> StorageTransfers::pickTargetFolder(QString title)
{
    QList<CopyTarget> found = copyTargets();
    if (found.isEmpty()) {
        co_await m_browser.openFolder(title);
        found = copyTargets();
    }
    if (found.isEmpty())
        co_return std::nullopt;
    if (found.size() == 1)
        co_return found.first();
    // Without a chooser, several targets mean no copy runs.
    if (!m_chooser)
        co_return std::nullopt;
    QStringList options;
    for (const CopyTarget &target : std::as_const(found)) {
        const StorageBrowser::SourceRecord *source = m_browser.sourceRecord(target.id);
        options.append(source && !source->root.isEmpty() ? source->root : target.label);
    }
    std::optional<int> chosen;
    try {
        const QString button = translate(QStringLiteral("storage.copy"));
        chosen = co_await m_chooser(title, options, button);
    } catch (...) {
        m_browser.setErrorFrom(std::current_exception());
        co_return std::nullopt;
    }
    // An absent or out-of-range choice counts as a dismissal.
    if (!chosen || *chosen < 0 || *chosen >= found.size())
        co_return std::nullopt;
    co_return found.at(*chosen);
}

// Copies a project's metr, a and b files into the target under the same project, kind and name.
// Answers the counts, or nothing when either source is missing or a listing, read or import fails.
QCoro::Task<std::optional<StorageTransfers::Written>> StorageTransfers::copyProject(QString sourceId, QString project,
                                                                                     CopyTarget target, CancelToken cancel)
{
    const std::shared_ptr<StorageSource> source = m_browser.sourceOf(sourceId);
    if (!source || !target.source)
        co_return std::nullopt;
    std::optional<Written> result;
    try {
        const QStringList &kinds = kCopiedKinds;
        // The three listings run together; each keeps its failure until all are in.
        std::vector<QCoro::Task<Listing>> running;
        for (const QString &kind : kinds)
            running.push_back(listKeepingFailure(source, project, kind));
        QList<Listing> listings;
        for (auto &listing : running)
            listings.append(co_await listing);
        // E.g. 3 metr, 0 a and 2 b files give total 5.
        int total = 0;
        // The first failure in metr, a, b order is rethrown before any file is read, so a failed
        // listing copies nothing.
        for (const Listing &listing : std::as_const(listings)) {
            if (listing.failure)
                std::rethrow_exception(listing.failure);
            total += int(listing.files.size());
        }
        StorageBrowser::Task progress{
            translate(QStringLiteral("storage.copying"), {{QStringLiteral("name"), projectDisplayName(project)}}), 0, total};
        m_browser.setTask(progress);
        for (qsizetype section = 0; section < kinds.size(); ++section) {
            for (const FileEntry &file : std::as_const(listings[section].files)) {
                // This break leaves only the inner loop, but the token stays cancelled, so each
                // later section breaks before its first file too.
                if (cancel.isCancelled())
                    break;
                const QByteArray bytes = co_await source->readFile(project, kinds[section], file.name);
                co_await target.source->importFile(project, kinds[section], file.name, bytes);
                ++progress.done;
                m_browser.setTask(progress);
            }
        }
        // Stopped when fewer than all were copied, e.g. 2 of 5.
        result = Written{progress.done, total, progress.done < total};
    } catch (...) {
        m_browser.setErrorFrom(std::current_exception());
    }
    m_browser.setTask(std::nullopt);
    // The target's projects are reloaded after success, failure or cancel, since files may have
    // been written before the stop.
    if (!target.id.isEmpty())
        co_await m_browser.loadProjects(target.id);
    co_return result;
}

QCoro::Task<> StorageTransfers::saveProjectToPc(QString sourceId, QString project)
{
    const QString display = projectDisplayName(project);
    const QString title = translate(QStringLiteral("storage.saveToPcTitle"), {{QStringLiteral("name"), display}});
    const std::optional<CopyTarget> target = co_await pickTargetFolder(title);
    // Named before the await: GCC 12 mishandles temporaries built inside one.
    const QStringList projects{project};
    // A dismissed pick or a declined replacement ends the flow without a notice.
    if (!target || !co_await mayReplace(sourceId, projects, *target))
        co_return;
    // Passes the current token, so cancelTask during this copy stops it.
    const std::optional<Written> copied = co_await copyProject(sourceId, project, *target, m_cancel);
    if (!copied)
        co_return;
    // Expands the target so the copied project shows in its tree.
    m_browser.setExpanded(target->id, true);
    if (copied->cancelled) {
        notifyStopped(*copied);
        co_return;
    }
    m_browser.setNotice(translate(QStringLiteral("storage.copied"), {{QStringLiteral("n"), copied->n},
                                                                     {QStringLiteral("name"), display},
                                                                     {QStringLiteral("folder"), target->label}}));
}

// Answers the number copied when every project finished; nothing on a dismissed pick, a listing
// failure, a declined replacement, a failed copy or a cancel, which shows its own notice.
QCoro::Task<std::optional<int>> StorageTransfers::saveAllProjects(QString sourceId)
{
    const QString title = translate(QStringLiteral("storage.saveAllTitle"));
    const std::optional<CopyTarget> target = co_await pickTargetFolder(title);
    if (!target)
        co_return std::nullopt;
    const std::shared_ptr<StorageSource> source = m_browser.sourceOf(sourceId);
    if (!source)
        co_return std::nullopt;
    QList<ProjectEntry> projects;
    try {
        projects = co_await source->listProjects();
    } catch (...) {
        m_browser.setErrorFrom(std::current_exception());
        co_return std::nullopt;
    }
    // The root is copied only when it holds files.
    projects.removeIf([](const ProjectEntry &project) { return project.name.isEmpty() && project.metr + project.a + project.b == 0; });
    QStringList names;
    for (const ProjectEntry &project : std::as_const(projects))
        names.append(project.name);
    if (!co_await mayReplace(sourceId, names, *target))
        co_return std::nullopt;
    // One token for the whole run: a cancel during any project also stops the later ones.
    const CancelToken cancel = m_cancel;
    Written all;
    // The total comes from the projects' own counts, while each copyProject lists its sections
    // again.
    for (const ProjectEntry &project : std::as_const(projects))
        all.total += project.metr + project.a + project.b;
    for (const ProjectEntry &project : std::as_const(projects)) {
        const std::optional<Written> copied = co_await copyProject(sourceId, project.name, *target, cancel);
        // A failed project ends the run; the error is already shown, and projects copied before it
        // stay in the target.
        if (!copied)
            co_return std::nullopt;
        all.n += copied->n;
        // Taken from the latest project only; the loop leaves at the first one stopped.
        all.cancelled = copied->cancelled;
        if (all.cancelled)
            break;
    }
    m_browser.setExpanded(target->id, true);
    if (!all.cancelled)
        co_return all.n;
    notifyStopped(all);
    co_return std::nullopt;
}

QCoro::Task<> StorageTransfers::saveAllProjectsNotify(QString sourceId)
{
    const std::optional<int> copied = co_await saveAllProjects(std::move(sourceId));
    // Shows the count only when every project was copied.
    if (copied)
        m_browser.setNotice(translate(QStringLiteral("storage.savedAll"), {{QStringLiteral("n"), *copied}}));
}

// Counts, over each project and copied kind, the source's file names already present in the same
// place in the target, e.g. 2 metr and 1 b clash give 3. No clash answers yes without asking;
// clashes without a confirm hook answer no.
QCoro::Task<bool> StorageTransfers::mayReplace(QString sourceId, QStringList projects, CopyTarget target)
{
    const std::shared_ptr<StorageSource> source = m_browser.sourceOf(sourceId);
    // A missing source skips the check; the copy then finds no source and does nothing.
    if (!source)
        co_return true;
    int replaced = 0;
    for (const QString &project : std::as_const(projects)) {
        for (const QString &kind : kCopiedKinds) {
            const QStringList copied = co_await namesIn(source, project, kind);
            // The target is listed only for sections where the source has files.
            if (copied.isEmpty())
                continue;
            const QStringList present = co_await namesIn(target.source, project, kind);
            replaced += int(std::count_if(copied.begin(), copied.end(), [&](const QString &name) { return present.contains(name); }));
        }
    }
    if (replaced == 0)
        co_return true;
    if (!m_confirm)
        co_return false;
    // Named before the await: GCC 12 mishandles temporaries built inside one.
    const QString title = translate(QStringLiteral("storage.replaceTitle"));
    const QString text = translate(QStringLiteral("storage.replaceText"),
                                   {{QStringLiteral("folder"), target.label}, {QStringLiteral("n"), replaced}});
    const QString button = translate(QStringLiteral("storage.replace"));
    co_return co_await m_confirm(title, text, button);
}

void StorageTransfers::cancelTask()
{
    // Runs holding the old token stop before their next file, while any run started later gets the
    // fresh, uncancelled token.
    m_cancel.cancel();
    m_cancel = CancelToken();
}

void StorageTransfers::notifyStopped(const Written &written)
{
    // Reports how many files of the total were done before the stop.
    m_browser.setNotice(translate(QStringLiteral("storage.taskCancelled"),
                                  {{QStringLiteral("n"), written.n}, {QStringLiteral("total"), written.total}}));
}
