// SPDX-License-Identifier: MIT
#include "reportstore.h"

#include "ascan.h"
#include "ascanchart.h"
#include "format.h"
#include "hostcommands.h"
#include "inspectionreport.h"
#include "localization.h"
#include "storagenames.h"
#include "storagestore.h"

#include <QFileInfo>
#include <QFuture>
#include <QRegularExpression>
#include <QtConcurrent>
#include <QCoroFuture>

namespace {

// Section kinds paired with the translation keys of their labels; sectionLabel returns an unknown
// kind as it stands.
const QString kSectionKeys[][2] = {{QStringLiteral("metr"), QStringLiteral("storage.points")},
                                   {QStringLiteral("a"), QStringLiteral("storage.ascan")},
                                   {QStringLiteral("b"), QStringLiteral("storage.bscan")}};

QString sectionLabel(const QString &kind)
{
    for (const auto &[id, key] : kSectionKeys) {
        if (id == kind)
            return translate(key);
    }
    return kind;
}

// The title as a file name: characters no file system takes become "-".
QString fileNameOf(const QString &title)
{
    // Backslash, slash, colon, asterisk, question mark, quote, angle brackets, pipe and control
    // characters.
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString name = QString(title).replace(unsafe, QStringLiteral("-")).trimmed();
    // Leading dots are removed after trimming: a title of "  ..Wall: A/B " becomes "..Wall- A-B",
    // then "Wall- A-B".
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // A title with nothing left becomes "report.pdf"; a long one is cut to 120 characters before
    // ".pdf" is added.
    return (name.isEmpty() ? QStringLiteral("report") : name.left(120)) + QStringLiteral(".pdf");
}

report::TableMode tableMode(const QString &text)
{
    return report::tableModeFromText(text).value_or(report::TableMode::Auto);
}

std::optional<double> millimetres(const std::optional<int> &hundredths)
{
    // Hundredths to millimetres, 1050 giving 10.5; no limit stays no limit.
    return hundredths ? std::optional(*hundredths / 100.0) : std::nullopt;
}

report::ReportOptions optionsOf(const ReportForm::Fields &fields)
{
    // An unknown table text falls back to Auto and an unknown paper to A4.
    return {fields.title,
            fields.object,
            fields.inspector,
            fields.organisation,
            fields.date,
            millimetres(fields.nominal),
            millimetres(fields.minimum),
            tableMode(fields.table),
            report::paperFromText(fields.paper).value_or(report::Paper::A4),
            getLocale()};
}

// The marked depths of an A-scan as the numbers of its peaks counted from the shallowest.
QList<int> peakNumbers(const QByteArray &bytes, const QList<double> &depths)
{
    // Without marks the scan is not parsed at all.
    if (depths.isEmpty())
        return {};
    // The echoes' depths are sorted ascending, and each mark becomes its 1-based position among
    // them: echoes at 4.2, 2.1 and 6.0 with marks 6.0 and 2.1 give 3 and 1. Depths are compared
    // exactly, so a mark not equal to an echo's depth is dropped.
    const AScanChart chart(parseAScan(bytes), ChartTheme::of(false));
    QList<double> byDepth;
    for (const Echo &echo : chart.echoes())
        byDepth.append(echo.x);
    std::sort(byDepth.begin(), byDepth.end());
    QList<int> numbers;
    for (const double depth : depths) {
        if (const qsizetype at = byDepth.indexOf(depth); at >= 0)
            numbers.append(int(at) + 1);
    }
    return numbers;
}

// The outcome as the GUI thread takes it: the engine's, or the failure it threw.
struct Outcome
{
    report::ReportOutcome written = report::ReportOutcome::Cancelled;
    std::exception_ptr failure;
};

Outcome writeOnWorker(const QString &path, const report::ReportInput &input, const CancelToken &cancel,
                      const report::ReportProgress &progress)
{
    try {
        // Any exception is caught on the worker and carried back in the Outcome, so write() can
        // rethrow it on the GUI thread into its own handler.
        return {report::writeReport(path, input, cancel, progress), nullptr};
    } catch (...) {
        return {report::ReportOutcome::Cancelled, std::current_exception()};
    }
}

} // namespace

ReportStore::ReportStore(HostCommands &commands, StorageStore &storage, KeyValueStore *settings, QObject *parent)
    : QObject(parent)
    , m_commands(commands)
    , m_storage(storage)
    , m_form(settings)
    , m_gaugeFacts([] { return report::GaugeDetails{}; })
    , m_today(&QDate::currentDate)
{
    // A cancel request from the storage view reaches the running report through its token.
    connect(&m_storage, &StorageStore::cancelRequested, this, &ReportStore::cancel);
}

ReportStore::~ReportStore()
{
    // The worker removes its temporary file once it sees the flag.
    cancel();
    // Waits for the worker, whose progress callback points at this store, so it never runs after
    // the store is gone.
    m_running.waitForFinished();
}

QVariant ReportStore::request() const
{
    // Without a target there is no dialog, and QML gets null.
    if (!m_target)
        return {};
    return QVariantMap{{QStringLiteral("subject"), m_target->subject},
                       {QStringLiteral("values"), m_form.defaults(m_target->project, m_target->titleName, m_today())}};
}

void ReportStore::askForOpenFile(const QVariantList &markDepths)
{
    const std::optional<StorageBrowser::OpenFile> &file = m_storage.openFile();
    if (!file)
        return;
    QList<double> depths;
    for (const QVariant &depth : markDepths)
        depths.append(depth.toDouble());
    // For an open file the subject and file are its name, and the dialog's title uses the name
    // without its extension.
    open(Target{file->sourceId, file->project, file->kind, file->name, file->name, stripExtension(file->name), depths});
}

void ReportStore::askForSection(const QString &sourceId, const QString &project, const QString &kind, int count)
{
    const QString subject = translate(QStringLiteral("storage.report.sectionSubject"),
                                      {{QStringLiteral("section"), sectionLabel(kind)},
                                       {QStringLiteral("project"), projectDisplayName(project)},
                                       {QStringLiteral("n"), count}});
    // An empty file name makes the report cover every file of this kind in the project.
    open(Target{sourceId, project, kind, QString(), subject, sectionLabel(kind), {}});
}

void ReportStore::open(Target target)
{
    m_target = std::move(target);
    // request() is built from m_target, so this signal shows or hides the dialog.
    emit requestChanged();
}

void ReportStore::dismiss()
{
    if (!m_target)
        return;
    m_target.reset();
    emit requestChanged();
}

QVariantList ReportStore::tableChoices()
{
    const auto choice = [](const char *id, const char *key) {
        return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("text"), translate(QString::fromLatin1(key))}};
    };
    return {choice("auto", "storage.report.tableAuto"), choice("all", "storage.report.tableAll"),
            choice("outside", "storage.report.tableOutside"), choice("none", "storage.report.tableNone")};
}

QCoro::QmlTask ReportStore::createQml(const QVariantMap &values)
{
    return create(values);
}

QCoro::Task<> ReportStore::create(QVariantMap values)
{
    // A field with a problem or a missing target ends here, and the dialog stays open.
    const std::optional<ReportForm::Fields> fields = ReportForm::read(values);
    if (!m_target || !fields)
        co_return;
    // Copied before dismiss(), which resets m_target.
    const Target target = *m_target;
    const ReportForm::Fields chosenFields = *fields;
    // Remembered before the save path is asked for, so the values are kept even when the save
    // dialog is left without a path.
    m_form.remember(target.project, chosenFields);
    dismiss();
    StorageBrowser &browser = m_storage;
    QVariant chosen;
    try {
        const QString command = QStringLiteral("file_save_path");
        const QVariantMap args{{QStringLiteral("name"), fileNameOf(chosenFields.title)}};
        // Asks the host for a save path, suggesting the title as a file name; a failure is shown
        // as the browser's error.
        chosen = co_await m_commands.invoke(command, args);
    } catch (...) {
        browser.setErrorFrom(std::current_exception());
        co_return;
    }
    // A null answer ends without a report or a notice.
    if (chosen.isNull())
        co_return;
    // Named before the await: GCC 12 mishandles temporaries built inside one.
    const QString path = chosen.toString();
    co_await write(target, chosenFields, path);
}


QCoro::Task<QList<report::ReportSource>> ReportStore::readSources(Target target)
{
    // Only the gauge's own files are known to come from it.
    const report::GaugeDetails gauge = target.sourceId == StorageStore::kDeviceId ? m_gaugeFacts() : report::GaugeDetails{};
    const auto sourceOf = [&](const QString &name, const QByteArray &bytes) {
        const QList<int> marks = target.kind == QLatin1String("a") ? peakNumbers(bytes, target.markDepths) : QList<int>();
        return report::ReportSource{name, target.project, target.kind, bytes, gauge, marks};
    };
    const std::optional<StorageBrowser::OpenFile> &open = m_storage.openFile();
    // An open points file keeps only its rows; its bytes are read again below.
    if (!target.file.isEmpty() && open && open->holdsBytes() && open->sourceId == target.sourceId
        && open->project == target.project && open->kind == target.kind && open->name == target.file)
        co_return QList<report::ReportSource>{sourceOf(open->name, open->data)};

    const std::shared_ptr<StorageSource> source = m_storage.sourceOf(target.sourceId);
    if (!source)
        co_return {};
    QStringList names{target.file};
    // With no file named, every file the source lists for the project and kind is read in listed
    // order.
    if (target.file.isEmpty()) {
        names.clear();
        for (const FileEntry &file : co_await source->listFiles(target.project, target.kind))
            names.append(file.name);
    }
    QList<report::ReportSource> sources;
    for (const QString &name : std::as_const(names)) {
        // Cancelling stops reading further files; write() then sees the flag and shows the
        // cancelled notice.
        if (m_cancel.isCancelled())
            break;
        const QByteArray bytes = co_await source->readFile(target.project, target.kind, name);
        sources.append(sourceOf(name, bytes));
    }
    co_return sources;
}

QCoro::Task<> ReportStore::write(Target target, ReportForm::Fields fields, QString path)
{
    StorageBrowser &browser = m_storage;
    // A fresh token for each report, so an earlier cancel does not carry over; the copy is what
    // the worker watches.
    m_cancel = CancelToken();
    const CancelToken cancel = m_cancel;
    const QString label = translate(QStringLiteral("storage.report.writing"), {{QStringLiteral("name"), QFileInfo(path).fileName()}});
    // Busy with a task of 0 of 0 while the sources are read, before any progress is known.
    browser.setBusy(true);
    browser.setTask(StorageBrowser::Task{label, 0, 0});
    try {
        // Named before use: GCC 12 mishandles temporaries built around an await.
        QList<report::ReportSource> sources = co_await readSources(target);
        report::ReportInput input{optionsOf(fields), std::move(sources)};
        // Cancelled first, then an empty source list, and only otherwise the report is written.
        if (cancel.isCancelled()) {
            browser.setNotice(translate(QStringLiteral("storage.report.cancelled")));
        } else if (input.sources.isEmpty()) {
            browser.setNotice(translate(QStringLiteral("storage.report.empty")));
        } else {
            // Queued to the GUI thread, where it lands before the report's end; the
            // store outlives the worker (its destructor waits for it).
            const report::ReportProgress progress = [this, label](int done, int total) {
                QMetaObject::invokeMethod(this, [this, label, done, total] {
                    static_cast<StorageBrowser &>(m_storage).setTask(StorageBrowser::Task{label, done, total});
                });
            };
            const QFuture<Outcome> running = QtConcurrent::run(
                [path, input = std::move(input), cancel, progress] { return writeOnWorker(path, input, cancel, progress); });
            // Kept so the destructor can wait for the worker.
            m_running = QFuture<void>(running);
            const Outcome outcome = co_await running;
            // Rethrown into the handler below, so the worker's failures reach setErrorFrom like
            // failures in reading.
            if (outcome.failure)
                std::rethrow_exception(outcome.failure);
            if (outcome.written == report::ReportOutcome::Cancelled)
                browser.setNotice(translate(QStringLiteral("storage.report.cancelled")));
            else
                browser.setNoticeIn(translate(QStringLiteral("storage.report.done"), {{QStringLiteral("path"), path}}),
                                    QFileInfo(path).absolutePath());
        }
    } catch (...) {
        browser.setErrorFrom(std::current_exception());
    }
    // Reached after the try on every path, so the task and busy state are cleared after success,
    // cancel and failure alike.
    browser.setTask(std::nullopt);
    browser.setBusy(false);
}

void ReportStore::cancel()
{
    // Flags only the token of the latest write; a worker that sees it ends with Cancelled.
    m_cancel.cancel();
}
