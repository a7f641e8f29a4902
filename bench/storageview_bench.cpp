// SPDX-License-Identifier: MIT
// Opening a 100,000-record points file from a folder source: its bytes read alone,
// then the whole open as the program does it (read, parse, statistics, the chart
// and the record table's first screen) up to an offscreen frame of the view; and,
// in separate runs of this program, the peak memory with and without the file open.
#include "benchsupport.h"
#include "shellviewssetup.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_DevicePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_StoragePlugin)

namespace {

constexpr qint64 kRecords = 100000;
const QString kProject = QStringLiteral("Pipeline");
const QString kName = QStringLiteral("0001.csv");
QByteArray g_program;

// The item of that name in the visual tree under `item`.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

void await(QCoro::Task<> task)
{
    const auto done = runFlagged(std::move(task));
    spinUntil([&] { return *done; }, 60000);
}

// The store with a folder source holding the file and its section selected, and the
// open file's view in an offscreen window.
class OpenFileBench : public ShellViewsSetup
{
public:
    OpenFileBench()
    {
        QByteArray bytes = "SerialId;01234\r\n";
        for (qint64 i = 0; i < kRecords; ++i)
            bytes += pointsLine(i);
        host().put(QStringLiteral("card/") + kProject + u'/' + kName, bytes);
        qmlEngineAvailable(&m_engine);
        host().dialogs().scriptFolder(host().path(QStringLiteral("card")));
        await(storage().openFolder());
        m_sourceId = StorageStore::kFolderPrefix + host().path(QStringLiteral("card"));
        await(storage().select({m_sourceId, kProject, QStringLiteral("metr")}));

        m_window.resize(1100, 900);
        QQmlComponent component(&m_engine);
        component.setData("import Velmora.Storage\nOpenFileView { width: 1100; height: 900 }", QUrl());
        m_view.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_view)
            qFatal("%s", qPrintable(component.errorString()));
        m_view->setParentItem(m_window.contentItem());
    }

    qsizetype readBytes()
    {
        qsizetype size = 0;
        await([](std::shared_ptr<StorageSource> source, qsizetype &size) -> QCoro::Task<> {
            size = (co_await source->readFile(kProject, QStringLiteral("metr"), kName)).size();
        }(storage().sourceRecord(m_sourceId)->source, size));
        return size;
    }

    // Opens the file and draws a frame of its view; whether the table's rows exist.
    bool open()
    {
        await(storage().openFile(kName));
        m_window.grabWindow();
        const QQuickItem *table = findItem(m_view.get(), QStringLiteral("recordTable"));
        return table && table->property("built").toInt() > 0;
    }

    // Closes the file; its view goes as it would at the program's next event loop turn.
    void close()
    {
        storage().closeFile();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    StorageStore &storage() { return services().storage; }

    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_view;
    QString m_sourceId;
};

// Made on first use and ended before the application.
std::unique_ptr<OpenFileBench> g_bench;

OpenFileBench &bench()
{
    if (!g_bench)
        g_bench = std::make_unique<OpenFileBench>();
    return *g_bench;
}

// Wall time of `step` per iteration, after an untimed `prepare`, as the manual time;
// its median as a counter.
template<typename Prepare, typename Step>
void timed(benchmark::State &state, Prepare prepare, Step step)
{
    std::vector<double> samples;
    for (auto _ : state) {
        prepare();
        const auto start = SteadyClock::now();
        if (!step()) {
            state.SkipWithError("the step did not finish");
            break;
        }
        const double seconds = microsecondsSince(start) / 1e6;
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(samples);
}

void BM_ReadBytes(benchmark::State &state)
{
    bench(); // set up outside the timing
    timed(state, [] {}, [] { return bench().readBytes() > 0; });
}

void BM_OpenPointsView(benchmark::State &state)
{
    timed(state, [] { bench().close(); }, [] { return bench().open(); });
    bench().close();
}

// This program run again in the given mode; its peak resident set in MB.
void BM_PeakRss(benchmark::State &state)
{
    for (auto _ : state) {
        const ProcessRun without = runQuietly({g_program, "--peak-rss-without-file"});
        const ProcessRun with = runQuietly({g_program, "--peak-rss-with-file"});
        if (!without.succeeded || !with.succeeded) {
            state.SkipWithError("a run failed");
            break;
        }
        state.counters["without_file_MB"] = double(without.peakRss) / (1 << 20);
        state.counters["with_file_MB"] = double(with.peakRss) / (1 << 20);
    }
}

// The set-up alone, or with the file opened and drawn; the exit status says whether it worked.
int peakRssRun(bool withFile)
{
    OpenFileBench &setup = bench();
    const bool ok = !withFile || setup.open();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS %ld KiB\n", usage.ru_maxrss);
    return ok ? 0 : 1;
}

} // namespace

// First, while this process is small: a spawned child starts from its parent's memory,
// and the peak it reports counts the parent's peak as well.
BENCHMARK(BM_PeakRss)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);
BENCHMARK(BM_OpenPointsView)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_program = QCoreApplication::applicationFilePath().toLocal8Bit();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const int status = mode == "--peak-rss-without-file" || mode == "--peak-rss-with-file"
        ? peakRssRun(mode == "--peak-rss-with-file")
        : runBenchmarks(argc, argv);
    g_bench.reset();
    return status;
}
