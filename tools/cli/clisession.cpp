// SPDX-License-Identifier: MIT
#include "clisession.h"

#include "ascan.h"
#include "bscan.h"
#include "clifiles.h"
#include "clitext.h"
#include "completion.h"
#include "demogauge.h"
#include "devicestoragesource.h"
#include "exportsheets.h"
#include "fileplot.h"
#include "firmwarecommands.h"
#include "foldercommands.h"
#include "folderstate.h"
#include "folderstoragesource.h"
#include "formaterrors.h"
#include "hostdialogs.h"
#include "hostfolderfs.h"
#include "hostserialtransport.h"
#include "linkerrors.h"
#include "livereadings.h"
#include "liverecording.h"
#include "localization.h"
#include "pointsfile.h"
#include "storagenames.h"
#include "paramscommands.h"
#include "pathresolver.h"
#include "protocoldetection.h"
#include "reportcommand.h"
#include "serialcandidates.h"
#include "storageerror.h"
#include "v2client.h"
#include "wholefilewriter.h"
#include "xlsxbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

namespace {

// No dialogs on the command line: every output path is given.
class NoDialogs : public HostDialogs
{
public:
    // Every pick answers no choice, so a folder command that would ask the user gets nothing
    // instead of waiting on a dialog.
    std::optional<QString> pickFolder(const QString &) override { return std::nullopt; }
    std::optional<QString> pickSaveFile(const QString &) override { return std::nullopt; }
    std::optional<QString> pickOpenFile(const QString &, const QString &) override { return std::nullopt; }
};

// The three kind names that storage listing, parse and plot compare against; "metr" is also what
// guessKind falls back to.
const QString kMetr = QStringLiteral("metr");
const QString kAScan = QStringLiteral("a");
const QString kBScan = QStringLiteral("b");

// Turns a write's errno into an AppError naming the file and osReason's text; being noreturn, it
// can end a branch that has nothing to return.
[[noreturn]] void failWrite(const QString &path, int err)
{
    throw AppError(translate(QStringLiteral("cli.err.write"), {{QStringLiteral("file"), path}, {QStringLiteral("reason"), osReason(err)}}));
}

// Replaces `path` whole or not at all, as the program's every save does.
void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    // WholeFileWriter::write answers 0 on success, and any other value is taken as the errno to
    // report.
    if (const int err = WholeFileWriter(path).write(bytes))
        failWrite(path, err);
}

// A folder named on the command line, checked before anything is read or written.
void requireFolder(const QString &path)
{
    // Existence is tested before isDir, so a missing path and a path that is a file get different
    // messages.
    const QFileInfo folder(path);
    if (!folder.exists())
        throw AppError(translate(QStringLiteral("cli.err.noFolder"), {{QStringLiteral("folder"), path}}));
    if (!folder.isDir())
        throw AppError(translate(QStringLiteral("cli.err.notFolder"), {{QStringLiteral("folder"), path}}));
}

} // namespace

// m_output is built from m_arguments.json, which works only because m_arguments is declared before
// m_output in the class and is therefore already moved in.
CliSession::CliSession(HostCommands &commands, CliArguments arguments)
    : m_commands(commands)
    , m_arguments(std::move(arguments))
    , m_output(m_arguments.json)
{
    // With --demo, gaugeTransport and gaugeReconnect answer the demo gauge, which runs on the
    // session's own clock, instead of opening the serial port.
    if (m_arguments.demo)
        m_demo = std::make_unique<DemoGauge>(m_clock);
    // The host's folder commands, for a folder in the gauge's layout.
    if (m_arguments.command == QLatin1String("storage") || m_arguments.command == QLatin1String("report")) {
        // The roots file lives in a temporary directory, so the folders registered in this run are
        // dropped with it when the session is destroyed.
        m_stateDir = std::make_unique<QTemporaryDir>();
        m_folders = std::make_unique<FolderState>(m_stateDir->filePath(QStringLiteral("roots.json")));
        m_dialogs = std::make_unique<NoDialogs>();
        // Registers the folder commands on m_commands, so that the HostFolderFs built in
        // withStorage over the same commands can reach the root that registerRoot sets.
        installFolderCommands(m_commands, *m_folders, *m_dialogs);
    }
}

CliSession::~CliSession() = default;

QCoro::Task<> CliSession::run()
{
    // Command names are compared exactly, and any name not listed here falls through to
    // ParamsCommands over the gauge's transport.
    if (m_arguments.command == QLatin1String("ports"))
        co_await ports();
    else if (m_arguments.command == QLatin1String("info"))
        co_await info();
    else if (m_arguments.command == QLatin1String("parse"))
        co_await parse();
    else if (m_arguments.command == QLatin1String("storage"))
        co_await storage();
    else if (m_arguments.command == QLatin1String("plot"))
        co_await plot();
    else if (m_arguments.command == QLatin1String("live"))
        co_await live();
    else if (m_arguments.command == QLatin1String("firmware"))
        co_await firmware();
    else if (m_arguments.command == QLatin1String("report"))
        co_await report();
    else
        co_await ParamsCommands(m_clock, m_arguments, m_output).run(gaugeTransport());
}

void CliSession::interrupt()
{
    // With no handler installed, the default is CutShort: the command is marked interrupted and
    // the clock expires, ending every pending wait. Ends (live) leaves both untouched; Stops marks
    // the command but lets it wind down by itself.
    const Interruption taken = m_interrupt ? m_interrupt() : Interruption::CutShort;
    if (taken == Interruption::Ends)
        return;
    m_interrupted = true;
    if (taken == Interruption::CutShort)
        m_clock.expire();
}

TransportPtr CliSession::gaugeTransport() const
{
    // Each call opens a new HostSerialTransport on the path from --port, so a reconnect gets a
    // fresh link rather than the old one.
    if (m_demo)
        return m_demo->transport();
    PortRecord record;
    record.path = m_arguments.port;
    return std::make_shared<HostSerialTransport>(m_commands, record);
}

DeviceCandidate::Reconnect CliSession::gaugeReconnect() const
{
    if (m_demo)
        return m_demo->candidate().reconnect;
    // Ignores the hint it is given and reopens the same --port path; it captures this, so it must
    // not be used after the session is gone.
    return [this](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return gaugeTransport(); };
}

QCoro::Task<> CliSession::ports()
{
    m_output.ports(co_await listSerialCandidates(m_commands));
}

QCoro::Task<> CliSession::info()
{
    // detectProtocol picks the client. Only a V2Client can give a DeviceInfo, so other clients
    // print their identity alone, and the gauge is disconnected afterwards.
    const DeviceClientPtr client = co_await detectProtocol(gaugeTransport(), m_clock);
    std::optional<DeviceInfo> info;
    if (const auto v2 = std::dynamic_pointer_cast<V2Client>(client))
        info = v2->info();
    m_output.device(client->identity(), info);
    co_await client->disconnect(true);
}

QCoro::Task<> CliSession::refuse(DeviceClientPtr client, QString key)
{
    // Always ends by throwing, so a co_await refuse(...) never returns to its caller. If the
    // disconnect itself throws, that error comes out instead of the key's text.
    co_await client->disconnect(true);
    throw AppError(translate(key));
}

QCoro::Task<> CliSession::live()
{
    const DeviceClientPtr client = co_await detectProtocol(gaugeTransport(), m_clock);
    if (client->identity().isBootloader())
        co_await refuse(client, QStringLiteral("page.bootloader"));
    // A single Completion is shared by copy between the live handler, the disconnect handler and
    // m_interrupt; whichever settles it first decides how live ends.
    Completion<> finished;
    // The count and the LiveReadings are captured by reference in the live handler, which is
    // removed below before either goes out of scope.
    int readings = 0;
    LiveReadings live;
    // Recording starts only when --record names a file; without one, stopRecording later gives
    // nothing and no workbook is written.
    if (!m_arguments.record.isEmpty())
        live.startRecording(QDateTime::currentMSecsSinceEpoch());
    const Remover removeLive = client->onLive([&, finished](const LiveEvent &event) mutable {
        // Events that arrive before the loop below resumes are past the count.
        if (finished.isSettled())
            return;
        m_output.live(event);
        // Standard output is checked after every printed event, so a closed pipe ends live with
        // the output error rather than printing on into nothing.
        if (const int err = standardOutputError()) {
            finished.fail(std::make_exception_ptr(AppError(outputErrorText(err))));
            return;
        }
        live.handle(event, QDateTime::currentMSecsSinceEpoch());
        // A lift-off is a reading without a value; a change of parameters is none.
        if (event.kind != LiveEvent::Kind::Cfg)
            ++readings;
        // With --count 5 and the events reading, reading, cfg, reading, reading, reading, the cfg
        // leaves the count at 2, and the sixth event brings it to 5 and completes.
        if (m_arguments.count && readings >= *m_arguments.count)
            finished.complete();
    });
    const Remover removeDisconnect = client->onDisconnect([finished](const CloseReason &reason) mutable {
        finished.fail(std::make_exception_ptr(DisconnectedError(reason)));
    });
    // Ctrl-C completes the wait normally, so the recording and summary are still written.
    // Answering Ends keeps interrupt() from marking the run interrupted or expiring the clock.
    m_interrupt = [finished]() mutable {
        finished.complete();
        return Interruption::Ends;
    };

    // The failure is kept rather than handled in place, because C++ does not allow co_await inside
    // a catch handler, and the disconnect below must be awaited.
    std::exception_ptr failure;
    try {
        co_await client->liveStart();
        co_await finished;
    } catch (...) {
        failure = std::current_exception();
    }
    // Both handlers are removed before the gauge is disconnected, so nothing that arrives during
    // the disconnect is printed or counted.
    m_interrupt = nullptr;
    removeLive();
    removeDisconnect();
    if (!failure) {
        co_await client->disconnect(true);
        endLive(live);
        co_return;
    }
    // A gauge that refused live mode is still put back; a lost link has nothing left to restore.
    try {
        // Any error from this disconnect is swallowed, so the failure that ended live is the one
        // rethrown.
        co_await client->disconnect(true);
    } catch (...) {
    }
    // What was read before the link went is kept all the same.
    if (readings > 0)
        endLive(live);
    std::rethrow_exception(failure);
}

void CliSession::endLive(LiveReadings &live)
{
    // When recording never started, there is no recorded data: no file is written, the size stays
    // 0, and the summary is still printed.
    const std::optional<RecordedLive> recorded = live.stopRecording();
    qint64 size = 0;
    if (recorded) {
        const QByteArray book = liveWorkbook(*recorded);
        size = book.size();
        writeWholeFile(m_arguments.record, book);
    }
    m_output.liveSummary(live.state().stats, m_arguments.record, size);
}

QCoro::Task<> CliSession::parse()
{
    const QString path = m_arguments.operands.first();
    const QByteArray bytes = readWholeFile(m_arguments.file, path);
    // --kind overrides the guess. Only an A-scan FormatError is rewritten with the path in front;
    // other parse errors pass through as thrown.
    const QString kind = m_arguments.kind.isEmpty() ? guessKind(path, bytes) : m_arguments.kind;
    if (kind == kAScan) {
        try {
            m_output.ascan(parseAScan(bytes));
        } catch (const FormatError &e) {
            throw AppError(QStringLiteral("%1: %2").arg(path, e.message()));
        }
    } else if (kind == kBScan) {
        m_output.bscan(parseBScan(bytes));
    } else {
        m_output.points(bytes);
    }
    // The co_return is what makes this a coroutine at all, since no co_await appears on this path
    // and the function must return a Task.
    co_return;
}

QCoro::Task<> CliSession::plot()
{
    const QString path = m_arguments.operands.first();
    const QByteArray bytes = readWholeFile(m_arguments.file, path);
    const QString kind = m_arguments.kind.isEmpty() ? guessKind(path, bytes) : m_arguments.kind;
    // A nullopt answer means the bytes are no measurement file of that kind; parse warnings go out
    // through CliOutput::warnings before the chart is drawn.
    const std::optional<QByteArray> png = plotPng(kind, bytes, m_arguments.size, m_arguments.dark, &CliOutput::warnings);
    if (!png)
        throw AppError(translate(QStringLiteral("cli.err.notMeasurement"), {{QStringLiteral("file"), path}}));
    saveOut(*png);
    co_return;
}

QString CliSession::registerRoot()
{
    // From a working directory of /tmp/run, "data/../scans" becomes "/tmp/run/scans". This string
    // is also the source's id and the basis of its label.
    const QString root = QDir::cleanPath(QFileInfo(m_arguments.dir).absoluteFilePath());
    // The callback ignores the current roots and replaces them with exactly this one folder.
    m_folders->changeRoots([&root](const QStringList &) -> std::optional<QStringList> { return QStringList{root}; });
    return root;
}

QCoro::Task<> CliSession::storage()
{
    // The storage commands work on the source alone, so the device client passed to the body is
    // ignored here.
    co_await withStorage([this](StorageSource &source, DeviceClientPtr) { return storageCommand(source); });
}

QCoro::Task<> CliSession::withStorage(std::function<QCoro::Task<>(StorageSource &, DeviceClientPtr)> body)
{
    std::unique_ptr<StorageSource> source;
    DeviceClientPtr client;
    // --dir takes precedence over any gauge. Errors from requireFolder, detection or refuse are
    // thrown before the try below, so they are not rewritten.
    if (!m_arguments.dir.isEmpty()) {
        requireFolder(m_arguments.dir);
        FolderStorageSource::Options options;
        options.id = registerRoot();
        options.label = FolderStorageSource::labelForRoot(options.id);
        source = std::make_unique<FolderStorageSource>(std::make_shared<HostFolderFs>(m_commands, options.id), options);
    } else {
        client = co_await detectProtocol(gaugeTransport(), m_clock);
        const auto v2 = std::dynamic_pointer_cast<V2Client>(client);
        // A client that is not a V2Client, or whose storage is not supported, is refused; because
        // refuse always throws, a null v2 never reaches DeviceStorageSource.
        if (!v2 || !DeviceStorageSource::supports(*v2))
            co_await refuse(client, QStringLiteral("cli.err.noStorage"));
        source = std::make_unique<DeviceStorageSource>(v2);
    }

    std::exception_ptr failure;
    try {
        co_await body(*source, client);
    } catch (...) {
        failure = std::current_exception();
    }
    // The gauge is disconnected even after the body failed. The body's failure takes precedence
    // over a failed disconnect, and either comes out as the storage's text.
    if (client) {
        try {
            co_await client->disconnect(true);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        throw AppError(storageErrorText(failure));
}

QCoro::Task<> CliSession::report()
{
    ReportCommand command(m_arguments, m_output);
    QList<report::ReportSource> sources;
    // Without --section, the files come from the command line. With one, they are gathered inside
    // withStorage, so the gauge is already disconnected when writing starts.
    if (m_arguments.section.isEmpty()) {
        sources = command.namedFiles();
    } else {
        co_await withStorage([&command, &sources](StorageSource &source, DeviceClientPtr client) -> QCoro::Task<> {
            sources = co_await command.sectionFiles(source, client);
        });
    }
    // Ctrl-C reaches the command only while it writes. The guard clears the handler on every exit,
    // since the handler holds a reference to the local command.
    m_interrupt = [&command] { return command.cancel(); };
    const auto restore = qScopeGuard([this] { m_interrupt = nullptr; });
    co_await command.write(std::move(sources));
}

QCoro::Task<> CliSession::storageCommand(StorageSource &source)
{
    const QString &sub = m_arguments.subcommand;
    const QStringList &operands = m_arguments.operands;
    // Subcommands take positional operands: "get" takes a project, a kind and a name; anything
    // other than ls, get or export deletes a record and reports how many remain.
    if (sub == QLatin1String("ls")) {
        co_await list(source);
    } else if (sub == QLatin1String("get")) {
        const QByteArray bytes = co_await source.readFile(projectOperand(operands[0]), operands[1], operands[2]);
        saveOut(bytes);
    } else if (sub == QLatin1String("export")) {
        co_await exportFiles(source);
    } else {
        const int left = co_await source.deleteRecord(projectOperand(operands[0]), operands[1], operands[2].toInt(), *m_arguments.count);
        m_output.result({{"records", left}}, translate(QStringLiteral("cli.recordDeleted"), {{QStringLiteral("n"), left}}));
    }
}

QCoro::Task<> CliSession::list(StorageSource &source)
{
    const QStringList &operands = m_arguments.operands;
    // With no operands, projects are listed. With a project, either the one kind given or all
    // three in the order metr, a, b are listed, and a kind column is asked for only when there is
    // more than one kind.
    if (operands.isEmpty()) {
        m_output.projects(co_await source.listProjects());
        co_return;
    }
    const QString project = projectOperand(operands[0]);
    const QStringList kinds = operands.size() > 1 ? QStringList{operands[1]} : QStringList{kMetr, kAScan, kBScan};
    QList<std::pair<QString, FileEntry>> files;
    for (const QString &kind : kinds) {
        for (const FileEntry &file : co_await source.listFiles(project, kind))
            files.append({kind, file});
    }
    m_output.files(files, kinds.size() > 1);
}

QCoro::Task<> CliSession::exportFiles(StorageSource &source)
{
    const QString project = projectOperand(m_arguments.operands[0]);
    const QString kind = m_arguments.operands[1];
    QStringList names = m_arguments.operands.mid(2);
    // Without named files, every file of the kind is exported, sorted by the locale's collation;
    // an empty result is an error rather than an empty workbook.
    if (names.isEmpty()) {
        for (const FileEntry &file : co_await source.listFiles(project, kind))
            names.append(file.name);
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    }
    if (names.isEmpty())
        throw AppError(translate(QStringLiteral("cli.err.exportEmpty")));

    // The project name shown in progress lines uses the dictionary's word for the empty project.
    const QString display = project.isEmpty() ? translate(QStringLiteral("storage.noProject")) : project;
    // A CSV export holds one sheet, so only the first name is used even when several are given.
    if (m_arguments.csv) {
        const QByteArray bytes = co_await source.readFile(project, kind, names.first());
        saveOut(sheetCsv(measurementSheet(kind, withoutCsvExtension(names.first()), bytes)));
        co_return;
    }

    // Without --out-dir, everything goes into one workbook at --out; with it, each file gets its
    // own .xlsx file in that folder, which must already exist.
    const bool book = m_arguments.outDir.isEmpty();
    const QString folder = book ? QString() : QDir::cleanPath(QFileInfo(m_arguments.outDir).absoluteFilePath());
    if (!book)
        requireFolder(m_arguments.outDir);
    // The second argument marks the last line. With 3 files, the lines read 0/3, 1/3, 2/3 and then
    // 3/3, which is the final one.
    const auto showProgress = [&](qsizetype done) {
        CliOutput::progress(translate(QStringLiteral("cli.exporting"), {{QStringLiteral("name"), display},
                                                                         {QStringLiteral("done"), done},
                                                                         {QStringLiteral("total"), names.size()}}),
                            done == names.size());
    };
    std::exception_ptr failure;
    try {
        showProgress(0);
        // One workbook goes to its file sheet by sheet as it is made, never held whole.
        std::optional<WholeFileWriter> file;
        std::optional<XlsxBook> workbook;
        if (book) {
            // The output file is opened before any file is read, so an unwritable --out fails
            // before the gauge or folder is touched.
            file.emplace(m_arguments.out);
            if (const int err = file->begin())
                failWrite(m_arguments.out, err);
            // The sink throws from inside XlsxBook when an append fails, which ends the loop
            // through the catch below.
            workbook.emplace(kXlsxMaxRows, [this, &file](QByteArrayView bytes) {
                if (const int err = file->append(bytes))
                    failWrite(m_arguments.out, err);
            });
        }
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QByteArray bytes = co_await source.readFile(project, kind, names[i]);
            const QString base = withoutCsvExtension(names[i]);
            if (book) {
                addMeasurementSheet(*workbook, kind, base, bytes);
            } else {
                // A name from the gauge never reaches outside the folder.
                const QString name = base + QStringLiteral(".xlsx");
                PathResolver::checkComponent(name);
                writeWholeFile(PathResolver::join(folder, name), measurementBook(kind, base, bytes));
            }
            showProgress(i + 1);
        }
        if (book) {
            // The workbook must be finished, writing its last bytes through the sink, before the
            // commit makes the file take the place of --out.
            workbook->finish();
            if (const int err = file->commit())
                failWrite(m_arguments.out, err);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The message goes where the progress line was.
        CliOutput::progress(QString(), false);
        std::rethrow_exception(failure);
    }

    // The JSON result carries the count, plus either the workbook's path or the absolute output
    // folder.
    QJsonObject object{{"n", names.size()}};
    if (book) {
        object.insert("file", m_arguments.out);
        m_output.result(object, translate(QStringLiteral("cli.exported"), {{QStringLiteral("n"), names.size()}, {QStringLiteral("file"), m_arguments.out}}));
    } else {
        object.insert("folder", folder);
        m_output.result(object, translate(QStringLiteral("cli.exportedFiles"), {{QStringLiteral("n"), names.size()}, {QStringLiteral("folder"), folder}}));
    }
}

QCoro::Task<> CliSession::firmware()
{
    // The FirmwareCommands lives on this frame, and both callbacks hold references to it. The
    // guard is declared after it and so runs first, clearing the callbacks on every exit before it
    // is destroyed.
    FirmwareCommands firmware(m_clock, m_arguments, m_output);
    m_interrupt = [&firmware] { return firmware.cancel(); };
    m_cutOffNote = [&firmware] { return firmware.cutOffNote(); };
    const auto forget = qScopeGuard([this] {
        m_interrupt = nullptr;
        m_cutOffNote = nullptr;
    });
    if (m_arguments.subcommand == QLatin1String("download")) {
        // A download needs no gauge: it goes straight from the server to --out.
        const QByteArray image = co_await firmware.download();
        saveOut(image);
        co_return;
    }
    std::optional<QByteArray> image;
    // A flash from a local file reads and checks the image before any gauge is contacted; a flash
    // without a file downloads it later, inside run.
    if (m_arguments.subcommand == QLatin1String("flash") && !m_arguments.operands.isEmpty()) {
        const QString path = m_arguments.operands.first();
        image = FirmwareCommands::checkedImage(readWholeFile(m_arguments.file, path), path);
    }
    // Named first: GCC 12 destroys a temporary of a conditional inside co_await twice.
    TransportPtr transport;
    // Without --port or --demo, the transport stays null, and FirmwareCommands::run only checks
    // the server's versions.
    if (m_demo || !m_arguments.port.isEmpty())
        transport = gaugeTransport();
    const bool done = co_await firmware.run(std::move(transport), gaugeReconnect(), std::move(image));
    // A run that returns false has already printed its outcome; the flag only marks that outcome
    // as a failure.
    m_unsuccessful = !done;
}

void CliSession::saveOut(const QByteArray &bytes)
{
    // Shared by get, CSV export, plot and firmware download, and reports the path and the byte
    // count.
    writeWholeFile(m_arguments.out, bytes);
    m_output.result({{"file", m_arguments.out}, {"size", bytes.size()}},
                    translate(QStringLiteral("cli.saved"), {{QStringLiteral("file"), m_arguments.out}, {QStringLiteral("size"), bytes.size()}}));
}
