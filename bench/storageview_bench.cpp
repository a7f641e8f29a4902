// SPDX-License-Identifier: MIT
// Opening a 100,000- and a 1,000,000-record points file from a folder source: the
// bytes read alone, then the whole open as the program does it (read, parse,
// statistics, the chart and the record table's first screen) up to an offscreen
// frame of the view; and, in separate runs of this program, the memory with and
// without the file open: the peak, and what stays resident while it is open, also
// as a share of the file's bytes.
#include "benchsupport.h"
#include "largeblocks.h"
#include "shellviewssetup.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_DevicePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_StoragePlugin)

namespace {

const QString kName = QStringLiteral("0001.csv");
const QList<qint64> kSizes{100000, 1000000};
QByteArray g_program;

// The project holding the file of that many records, alone.
QString project(qint64 records)
{
    return QStringLiteral("Pipeline ") + QString::number(records);
}

// Resident memory now, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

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

// The store with a folder source holding the files, each in a project of its own,
// and the open file's view in an offscreen window.
class OpenFileBench : public ShellViewsSetup
{
public:
    explicit OpenFileBench(const QList<qint64> &sizes)
    {
        for (const qint64 records : sizes)
            writeFile(records);
        qmlEngineAvailable(&m_engine);
        host().dialogs().scriptFolder(host().path(QStringLiteral("card")));
        await(storage().openFolder());
        m_sourceId = StorageStore::kFolderPrefix + host().path(QStringLiteral("card"));

        m_window.resize(1100, 900);
        QQmlComponent component(&m_engine);
        component.setData("import Velmora.Storage\nOpenFileView { width: 1100; height: 900 }", QUrl());
        m_view.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_view)
            qFatal("%s", qPrintable(component.errorString()));
        m_view->setParentItem(m_window.contentItem());
    }

    // Lists the section of the file of that many records, as opening its project
    // does, and draws a frame of the view without a file.
    void select(qint64 records)
    {
        await(storage().select({m_sourceId, project(records), QStringLiteral("metr")}));
        m_window.grabWindow();
    }

    qsizetype readBytes(qint64 records)
    {
        qsizetype size = 0;
        await([](std::shared_ptr<StorageSource> source, QString project, qsizetype &size) -> QCoro::Task<> {
            size = (co_await source->readFile(project, QStringLiteral("metr"), kName)).size();
        }(storage().sourceRecord(m_sourceId)->source, project(records), size));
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
    QString path(qint64 records) { return host().path(QStringLiteral("card/") + project(records) + u'/' + kName); }

    // Written a piece at a time: the file's bytes whole would raise this process's peak.
    void writeFile(qint64 records)
    {
        host().put(QStringLiteral("card/") + project(records) + u'/' + kName, "SerialId;01234\r\n");
        QFile file(path(records));
        if (!file.open(QIODevice::Append))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        QByteArray piece;
        for (qint64 i = 0; i < records; ++i) {
            piece += pointsLine(i);
            if (piece.size() > (1 << 20) || i + 1 == records) {
                file.write(piece);
                piece.clear();
            }
        }
    }

    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_view;
    QString m_sourceId;
};

// Made on first use, with the files of `sizes`, and ended before the application.
std::unique_ptr<OpenFileBench> g_bench;

OpenFileBench &bench(const QList<qint64> &sizes = kSizes)
{
    if (!g_bench)
        g_bench = std::make_unique<OpenFileBench>(sizes);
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
    timed(state, [] {}, [&] { return bench().readBytes(state.range(0)) > 0; });
}

void BM_OpenPointsView(benchmark::State &state)
{
    bench().select(state.range(0));
    timed(state, [] { bench().close(); }, [&] { return bench().open(); });
    bench().close();
}

// The bytes of the file of that many records, as the benchmark writes it.
qint64 fileBytesOf(qint64 records)
{
    qint64 size = QByteArray("SerialId;01234\r\n").size();
    for (qint64 i = 0; i < records; ++i)
        size += pointsLine(i).size();
    return size;
}

// A run of this program with the file of that many records listed and, if `open`,
// opened and drawn: its peak, and what stayed resident at its end.
struct MemoryRun
{
    bool succeeded = false;
    double peak = 0;
    double resident = 0;
};

MemoryRun memoryRun(qint64 records, bool open)
{
    QTemporaryFile residentFile;
    residentFile.open();
    const ProcessRun run = runQuietly({g_program, open ? "--memory-open" : "--memory-listed", QByteArray::number(records),
                                       residentFile.fileName().toLocal8Bit()});
    return {run.succeeded, double(run.peakRss), residentFile.readAll().toDouble()};
}

// Medians over the iterations, in MiB; the open file's extra memory also as a
// share of its bytes.
void BM_Memory(benchmark::State &state)
{
    const qint64 records = state.range(0);
    std::vector<double> peaks, residents, peaksWithout, residentsWithout;
    for (auto _ : state) {
        const MemoryRun without = memoryRun(records, false);
        const MemoryRun with = memoryRun(records, true);
        if (!without.succeeded || !with.succeeded) {
            state.SkipWithError("a run failed");
            break;
        }
        peaksWithout.push_back(without.peak);
        residentsWithout.push_back(without.resident);
        peaks.push_back(with.peak);
        residents.push_back(with.resident);
    }
    const double fileBytes = double(fileBytesOf(records));
    const double extraPeak = median(peaks) - median(peaksWithout);
    const double extraResident = median(residents) - median(residentsWithout);
    state.counters["without_file_peak_MiB"] = median(peaksWithout) / (1 << 20);
    state.counters["with_file_peak_MiB"] = median(peaks) / (1 << 20);
    state.counters["extra_peak_MiB"] = extraPeak / (1 << 20);
    state.counters["extra_resident_MiB"] = extraResident / (1 << 20);
    state.counters["extra_peak_per_file_byte"] = extraPeak / fileBytes;
    state.counters["extra_resident_per_file_byte"] = extraResident / fileBytes;
}

// The file's section listed, and the file opened and drawn if `open`; writes the
// resident bytes to `residentFile`. The exit status says whether it worked.
int memoryRunMain(qint64 records, bool open, const QString &residentFile)
{
    OpenFileBench &setup = bench({records});
    setup.select(records);
    const bool ok = !open || setup.open();
    QFile out(residentFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::number(residentBytes())) < 0)
        return 1;
    return ok ? 0 : 1;
}

} // namespace

// First, while this process is small: a spawned child starts from its parent's memory,
// and the peak it reports counts the parent's peak as well.
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(1000000)->Iterations(5);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(100000)->Arg(1000000)->Iterations(5);
BENCHMARK(BM_OpenPointsView)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(100000)->Arg(1000000)->Iterations(5);

int main(int argc, char **argv)
{
    // As the program does from its start.
    releaseLargeBlocksWhenFreed();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_program = QCoreApplication::applicationFilePath().toLocal8Bit();
    const QByteArray mode = argc == 4 ? QByteArray(argv[1]) : QByteArray();
    const int status = mode == "--memory-open" || mode == "--memory-listed"
        ? memoryRunMain(QByteArray(argv[2]).toLongLong(), mode == "--memory-open", QString::fromLocal8Bit(argv[3]))
        : runBenchmarks(argc, argv);
    g_bench.reset();
    return status;
}
