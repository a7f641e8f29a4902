// SPDX-License-Identifier: MIT
// The program's start against the smallest Qt Quick program on the same Qt
// (minimal_quick: a window with one Text), run in turns, medians of the runs:
// `velmora --screenshot --demo` (start, the demo gauge connected, the Live page's
// frame drawn into a PNG) against minimal_quick grabbing its first frame the same
// way. Reported as ratios, since the machine may be shared: CPU time (user + system;
// target at most 2.5x), peak resident memory (at most 1.4x) and wall time (at most 3x).
// Then the idle cost: the whole window connected to the demo gauge on the Live page,
// not listening, for 60 s (VELMORA_IDLE_SECONDS changes it): its CPU share of one
// core (target at most 0.5 %).
#include "benchsupport.h"
#include "demogauge.h"
#include "shellviewssetup.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_DevicePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_StoragePlugin)

namespace {

constexpr int kRuns = 5;

struct Samples
{
    std::vector<double> cpu;
    std::vector<double> rss;
    std::vector<double> wall;

    void add(const ProcessRun &run)
    {
        cpu.push_back(run.cpuSeconds);
        rss.push_back(double(run.peakRss));
        wall.push_back(run.seconds);
    }
};

void BM_StartToFirstFrame(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray shot = QFile::encodeName(dir.filePath(QStringLiteral("shot.png")));
    const QByteArrayList velmora{VELMORA_APP, "--screenshot", shot, "--demo", "--lang", "en"};
    const QByteArrayList minimal{MINIMAL_QUICK, shot};
    Samples program;
    Samples baseline;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            const ProcessRun ours = runQuietly(velmora);
            const ProcessRun theirs = runQuietly(minimal);
            if (!ours.succeeded || !theirs.succeeded) {
                state.SkipWithError(ours.succeeded ? "minimal_quick failed" : "velmora --screenshot failed");
                return;
            }
            program.add(ours);
            baseline.add(theirs);
        }
    }
    const auto ratio = [](const std::vector<double> &a, const std::vector<double> &b) { return median(a) / median(b); };
    state.counters["cpu_ms"] = median(program.cpu) * 1000;
    state.counters["minimal_cpu_ms"] = median(baseline.cpu) * 1000;
    state.counters["cpu_x"] = ratio(program.cpu, baseline.cpu);
    state.counters["rss_MiB"] = median(program.rss) / (1 << 20);
    state.counters["minimal_rss_MiB"] = median(baseline.rss) / (1 << 20);
    state.counters["rss_x"] = ratio(program.rss, baseline.rss);
    state.counters["shot_ms"] = median(program.wall) * 1000;
    state.counters["minimal_shot_ms"] = median(baseline.wall) * 1000;
    state.counters["shot_x"] = ratio(program.wall, baseline.wall);
}

double cpuSecondsSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The program's window and services, connected to the demo gauge, on the Live page.
class ConnectedWindow : public ShellViewsSetup
{
public:
    ConnectedWindow()
    {
        qmlEngineAvailable(&m_engine);
        const auto done = runFlagged(connectDemo());
        spinUntil([&] { return *done; }, 30000);
        services().ui.go(QStringLiteral("live"));
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Velmora/Shell/Main.qml")));
        m_window.reset(component.create());
        if (!m_window)
            qFatal("%s", qPrintable(component.errorString()));
    }

    ~ConnectedWindow() override
    {
        m_window.reset();
        const auto done = runFlagged(services().connection.disconnect());
        spinUntil([&] { return *done; });
    }

    bool connected() { return services().connection.isConnected() && !services().connection.listening(); }

private:
    QCoro::Task<> connectDemo()
    {
        const DeviceCandidate candidate = m_demo.candidate();
        TransportPtr transport = co_await candidate.open();
        co_await services().connection.connect(std::move(transport), candidate.reconnect);
    }

    DemoGauge m_demo{Clock::system()};
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_window;
};

void BM_IdleOnLivePage(benchmark::State &state)
{
    const int seconds = qEnvironmentVariableIsSet("VELMORA_IDLE_SECONDS") ? qEnvironmentVariableIntValue("VELMORA_IDLE_SECONDS")
                                                                            : 60;
    ConnectedWindow window;
    if (!window.connected()) {
        state.SkipWithError("the demo gauge did not connect");
        return;
    }
    // The first frames and the device data that follows the connection settle first.
    spinUntil([] { return false; }, 2000);
    for (auto _ : state) {
        const double cpuBefore = cpuSecondsSoFar();
        const auto start = SteadyClock::now();
        spinUntil([] { return false; }, seconds * 1000);
        const double wall = microsecondsSince(start) / 1e6;
        state.counters["idle_cpu_percent"] = (cpuSecondsSoFar() - cpuBefore) / wall * 100;
    }
    if (!window.connected())
        state.SkipWithError("the demo gauge did not stay connected");
}

} // namespace

// The processes first, while this one is small.
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
BENCHMARK(BM_IdleOnLivePage)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    return runBenchmarks(argc, argv);
}
