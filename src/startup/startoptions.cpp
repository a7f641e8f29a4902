// SPDX-License-Identifier: MIT
#include "startoptions.h"

#include "filechartitem.h"
#include "firmwareserver.h"
#include "localization.h"
#include "storagestore.h"
#include "uistate.h"

#include <QAbstractEventDispatcher>
#include <QCommandLineParser>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QThread>
#include <cstring>

namespace {

// The views have filled in (device data, lists, animations) once the event loop has
// had nothing to do for this long: longer than a frame's update timer (16 ms), shorter
// than the demo gauge's live readings' spacing (100 ms).
constexpr int kQuietMs = 20;
// A view that never rests (a running indicator) is drawn as it is after this long.
constexpr int kMaxSettleMs = 5000;
// Upper bound of --listen in seconds: a value is accepted only from 1 to 600.
constexpr int kMaxListenSeconds = 600;

// Runs the event loop until the work the shown views started is done: every reply
// answered and every update drawn, so that the next frame is the finished one.
void settle()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QElapsedTimer quiet;
    QElapsedTimer total;
    quiet.start();
    total.start();
    // Ends once no event has been handled for kQuietMs, or after kMaxSettleMs in all; each pass
    // that handled events restarts the quiet timer, and an idle pass sleeps 1 ms rather than
    // spinning. Example: events handled at 0, 5 and 12 ms and none after end the loop at about 32
    // ms.
    while (quiet.elapsed() < kQuietMs && total.elapsed() < kMaxSettleMs) {
        if (dispatcher->processEvents(QEventLoop::AllEvents))
            quiet.restart();
        else
            QThread::msleep(1);
    }
}

// Opens the header badge's details popup; false when there is no badge to click.
bool openDetails(QQuickWindow &window)
{
    // The badge is found by object name; a hidden badge counts as missing, so the caller reports
    // that there is nothing to open.
    QObject *badge = window.findChild<QObject *>(QStringLiteral("deviceBadge"));
    if (!badge || !badge->property("visible").toBool())
        return false;
    // toggle is called by name through the meta-object system; settle then lets the popup finish
    // opening before any picture is taken.
    QMetaObject::invokeMethod(badge, "toggle");
    settle();
    return true;
}

// The A-scan chart among the item and its descendants, if one is drawn.
FileChartItem *findAScanChart(QQuickItem *item)
{
    // Depth-first: the item itself is checked before its children, so the first shown chart of
    // kind "a" in child order is the one answered.
    auto *chart = qobject_cast<FileChartItem *>(item);
    if (chart && chart->kind() == QLatin1String("a") && chart->shown())
        return chart;
    for (QQuickItem *child : item->childItems()) {
        if (FileChartItem *found = findAScanChart(child))
            return found;
    }
    return nullptr;
}

// Marks the shot's peaks on the open A-scan; answers the problem.
std::optional<QString> markPeaks(QQuickWindow &window, const Screenshot &shot)
{
    FileChartItem *chart = findAScanChart(window.contentItem());
    if (!chart)
        return translate(QStringLiteral("shot.noChart"));
    // Marks are applied in order; the first peak the chart rejects stops the loop and is named in
    // the problem, with the earlier marks left in place.
    for (const int peak : shot.marks) {
        if (!chart->markHalfWave(peak))
            return translate(QStringLiteral("shot.noPeak"), {{QStringLiteral("n"), peak}});
    }
    return std::nullopt;
}

QString openPath(const Screenshot::File &file)
{
    // Example: project "P", kind "a", name "x" gives "P/a/x"; the root's empty project gives
    // "/a/x".
    return file.project + QLatin1Char('/') + file.kind + QLatin1Char('/') + file.name;
}

std::optional<QString> notOpened(const StorageStore &storage, const QString &what)
{
    // The store's error text becomes the reason, or an empty reason when the store has none.
    return translate(QStringLiteral("shot.notOpened"),
                     {{QStringLiteral("what"), what}, {QStringLiteral("reason"), storage.error().value_or(QString())}});
}

// --folder, --open, --mark and --report into the shot; answers the problem.
std::optional<QString> parseStorageOptions(const QCommandLineParser &parser, bool demo, Screenshot &shot)
{
    if (parser.isSet(QStringLiteral("folder"))) {
        const QString folder = parser.value(QStringLiteral("folder"));
        // A relative folder is made absolute and cleaned of dot segments and a trailing slash, so
        // the path matches the one the store is later searched for.
        const QFileInfo info(folder);
        if (!info.isDir())
            return translate(QStringLiteral("shot.badFolder"), {{QStringLiteral("folder"), folder}});
        shot.folder = QDir::cleanPath(info.absoluteFilePath());
    }
    if (parser.isSet(QStringLiteral("open"))) {
        static const QStringList sections{QStringLiteral("metr"), QStringLiteral("a"), QStringLiteral("b")};
        // The value must be project/kind/name with exactly two slashes: the project may be empty,
        // the kind must be one of the three sections and the name must not be empty. Example:
        // "/a/scan1" names scan1 in the root.
        const QStringList parts = parser.value(QStringLiteral("open")).split(u'/');
        if (parts.size() != 3 || !sections.contains(parts[1]) || parts[2].isEmpty())
            return translate(QStringLiteral("shot.badOpen"));
        // Without a folder the file is looked for on the demo gauge, so a run without --demo needs
        // --folder.
        if (!demo && shot.folder.isEmpty())
            return translate(QStringLiteral("shot.openNeedsSource"));
        shot.open = Screenshot::File{parts[0], parts[1], parts[2]};
    }
    if (parser.isSet(QStringLiteral("mark"))) {
        // Each comma-separated entry must be a whole number of at least 1: "2,5" marks peaks 2 and
        // 5, while "0" or "2,,5" is rejected.
        for (const QString &item : parser.value(QStringLiteral("mark")).split(u',')) {
            bool ok = false;
            const int peak = item.toInt(&ok);
            if (!ok || peak < 1)
                return translate(QStringLiteral("shot.badMark"));
            shot.marks.append(peak);
        }
        // Checked after the marks are read: marks need an opened file of kind "a".
        if (!shot.open || shot.open->kind != QLatin1String("a"))
            return translate(QStringLiteral("shot.markNeedsAScan"));
    }
    shot.report = parser.isSet(QStringLiteral("report"));
    // A report needs a file to report on, so --report without --open is rejected.
    if (shot.report && !shot.open)
        return translate(QStringLiteral("shot.reportNeedsOpen"));
    // What is opened in storage is shown there unless another workspace is asked for.
    if ((shot.open || !shot.folder.isEmpty()) && !parser.isSet(QStringLiteral("workspace")))
        shot.workspace = QStringLiteral("storage");
    return std::nullopt;
}

} // namespace

bool wantsOffscreen(int argc, char *argv[])
{
    // Reads the raw arguments before any Qt application exists, skipping the program name; the
    // 13-character prefix catches the joined form "--screenshot=out.png".
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 || std::strncmp(argv[i], "--screenshot=", 13) == 0
            || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--version") == 0)
            return true;
    }
    return false;
}

std::variant<StartOptions, QString> parseStartOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    // These options are plain switches; the ones in the next list each take a value, given either
    // as "--lang de" or "--lang=de".
    for (const char *name : {"demo", "details", "report", "version"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    for (const char *name : {"demo-faults", "firmware-server", "screenshot", "size", "lang", "theme", "workspace", "page", "listen",
                             "folder", "open", "mark"})
        parser.addOption({QString::fromLatin1(name), QString(), QStringLiteral("value")});
    // An unknown option or a missing value stops parsing, and Qt's error text is answered as the
    // problem.
    if (!parser.parse(arguments))
        return parser.errorText();

    StartOptions options;
    // Help and version answer at once, before anything else is checked, so "--help --size 80x60"
    // still prints the usage.
    if (parser.isSet(QStringLiteral("help"))) {
        options.help = true;
        return options;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        options.version = true;
        return options;
    }
    // --demo-faults alone also turns the demo on; its value is split on spaces with empty parts
    // dropped, and a rejection by SimOptions comes as std::invalid_argument whose text is
    // answered.
    if (parser.isSet(QStringLiteral("demo")) || parser.isSet(QStringLiteral("demo-faults"))) {
        try {
            options.demo = SimOptions::parse(parser.value(QStringLiteral("demo-faults")).split(u' ', Qt::SkipEmptyParts));
        } catch (const std::invalid_argument &error) {
            return QString::fromUtf8(error.what());
        }
    }
    if (parser.isSet(QStringLiteral("firmware-server"))) {
        const QString address = parser.value(QStringLiteral("firmware-server"));
        options.firmwareServer = FirmwareServer::parseAddress(address);
        if (!options.firmwareServer)
            return translate(QStringLiteral("fwsrv.badAddress"), {{QStringLiteral("url"), address}});
    }
    // Screenshot-only options such as --size are parsed but ignored when there is no --screenshot.
    if (!parser.isSet(QStringLiteral("screenshot")))
        return options;

    Screenshot shot;
    shot.file = parser.value(QStringLiteral("screenshot"));
    if (parser.isSet(QStringLiteral("size"))) {
        // Each side takes 3 to 5 digits: "1280x800" passes, while "80x60" and "1280X800" do not.
        static const QRegularExpression pattern(QStringLiteral("^(\\d{3,5})x(\\d{3,5})$"));
        const auto match = pattern.match(parser.value(QStringLiteral("size")));
        if (!match.hasMatch())
            return translate(QStringLiteral("shot.badSize"));
        shot.size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    if (parser.isSet(QStringLiteral("listen"))) {
        bool ok = false;
        shot.listenSeconds = parser.value(QStringLiteral("listen")).toInt(&ok);
        // A non-number or a value outside 1..kMaxListenSeconds is reported before the demo
        // requirement is checked.
        if (!ok || shot.listenSeconds < 1 || shot.listenSeconds > kMaxListenSeconds)
            return translate(QStringLiteral("shot.badListen"), {{QStringLiteral("max"), kMaxListenSeconds}});
        if (!options.demo)
            return translate(QStringLiteral("shot.listenNeedsDemo"));
    }
    shot.details = parser.isSet(QStringLiteral("details"));
    if (shot.details && !options.demo)
        return translate(QStringLiteral("shot.detailsNeedsDemo"));
    // The option's value when it is one of `allowed`; the problem otherwise.
    std::optional<QString> problem;
    // Does nothing once a problem is recorded, so only the first bad choice is reported; the value
    // is written into the field even when it is rejected.
    const auto choice = [&](const QString &name, const QStringList &allowed, QString &into) {
        if (problem || !parser.isSet(name))
            return;
        into = parser.value(name);
        if (!allowed.contains(into)) {
            problem = translate(QStringLiteral("shot.badChoice"), {{QStringLiteral("option"), QStringLiteral("--") + name},
                                                                   {QStringLiteral("values"), allowed.join(QStringLiteral(", "))}});
        }
    };
    choice(QStringLiteral("lang"), Localization::languages(), shot.lang);
    choice(QStringLiteral("theme"), {QStringLiteral("light"), QStringLiteral("dark")}, shot.theme);
    choice(QStringLiteral("workspace"), {QStringLiteral("device"), QStringLiteral("storage")}, shot.workspace);
    choice(QStringLiteral("page"), UiState::devicePages(), shot.page);
    // Storage options are read only when every choice was valid.
    if (!problem)
        problem = parseStorageOptions(parser, options.demo.has_value(), shot);
    if (problem)
        return *problem;
    // The screenshot is set only when no problem was found, so a failed parse never leaves a
    // half-filled shot behind.
    options.screenshot = shot;
    return options;
}

void keepPointerAway()
{
    QCursor::setPos(-10000, -10000);
}

QCoro::Task<std::optional<QString>> openForScreenshot(StorageStore &storage, const Screenshot &shot)
{
    // The store is set up first; a given folder is then opened and looked up as a source under
    // kFolderPrefix plus its path, and a missing record ends the run with the store's error.
    co_await storage.init();
    if (!shot.folder.isEmpty()) {
        co_await storage.openFolder();
        if (!storage.sourceRecord(StorageStore::kFolderPrefix + shot.folder))
            co_return notOpened(storage, QDir::toNativeSeparators(shot.folder));
    }
    if (!shot.open)
        co_return std::nullopt;
    // The demo gauge's storage joins the sources in a refresh of its own.
    co_await storage.idle();
    // Arguments are named before awaiting: GCC 12 frees temporaries in a co_await twice.
    StorageStore::Selection section{shot.folder.isEmpty() ? StorageStore::kDeviceId
                                                          : StorageStore::kFolderPrefix + shot.folder,
                                    shot.open->project, shot.open->kind};
    // The section is selected on the folder source when one was given, else on the device, before
    // the file is opened by name; success is judged by whether the store then has an open file.
    co_await storage.select(std::move(section));
    QString name = shot.open->name;
    co_await storage.openFile(std::move(name));
    co_return storage.openFile() ? std::nullopt : notOpened(storage, openPath(*shot.open));
}

std::optional<QString> takeScreenshot(QQuickWindow &window, const Screenshot &shot)
{
    // Resizing and settling come first, so the details popup and the peak marks are placed on the
    // final layout.
    window.resize(shot.size);
    settle();
    if (shot.details && !openDetails(window))
        return translate(QStringLiteral("shot.noDetails"));
    if (!shot.marks.isEmpty()) {
        if (const std::optional<QString> problem = markPeaks(window, shot))
            return problem;
    }
    const QImage image = window.grabWindow();
    if (image.isNull())
        return translate(QStringLiteral("shot.notDrawn"));
    // The grab is in device pixels, so the expected size is scaled: 1100x720 at a pixel ratio of 2
    // must come back as 2200x1440.
    if (image.size() != shot.size * window.devicePixelRatio()) {
        return translate(QStringLiteral("shot.wrongSize"),
                         {{QStringLiteral("width"), image.width()}, {QStringLiteral("height"), image.height()}});
    }
    if (!image.save(shot.file, "PNG"))
        return translate(QStringLiteral("shot.cannotWrite"), {{QStringLiteral("file"), QDir::toNativeSeparators(shot.file)}});
    return std::nullopt;
}
