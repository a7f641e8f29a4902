// SPDX-License-Identifier: MIT
// The live pipeline offscreen: v2 events from a scripted gauge through the real
// V2Link and V2Client into the ConnectionManager's LiveState, and the live chart
// redrawn into an image. On screen the page takes the live state at most
// LiveStore::kShownPerSecond times a second and the chart item repaints at most once
// a frame, however many readings came; the worst case redraws for every event.
// Reports the sustained readings per second (every event handled, nothing left
// queued) and the CPU share of one core that 140 readings per second take.
#include "benchsupport.h"
#include "charttheme.h"
#include "connectionmanager.h"
#include "livechart.h"
#include "livestore.h"
#include "protocoldetection.h"
#include "scriptedgauge.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>

namespace {

constexpr int kEvents = 300;
constexpr double kFrameSeconds = 1.0 / LiveStore::kShownPerSecond;
constexpr int kPerChunk = 64; // events per piece of received bytes, as a serial read brings them
const QSizeF kChartSize(600, LiveChart::kHeight);

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the event loop, idle, until `seconds` after `start`.
void idleUntil(SteadyClock::time_point start, double seconds)
{
    const int ms = int(std::lround(seconds * 1000 - microsecondsSince(start) / 1000));
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A listening connection whose changes of the live state redraw the chart: every
// change, or (as the page does) the first change of each interval it shows.
struct Pipeline
{
    explicit Pipeline(bool everyEvent)
        : everyEvent(everyEvent)
        , transport(std::make_shared<ScriptedTransport>())
        , gauge(transport, ScriptedGauge::Firmware::V2)
        , manager(
              Clock::system(), [](TransportPtr t, Silence silence) { return detectProtocol(std::move(t), Clock::system(), silence); },
              [](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return TransportPtr(); })
        , image(kChartSize.toSize(), QImage::Format_ARGB32_Premultiplied)
    {
        gauge.info.insert(QStringLiteral("sn"), QStringLiteral("01234"));
    }

    bool start()
    {
        const auto connected = runFlagged(manager.connect(transport));
        if (!spinUntil([&] { return *connected; }) || !manager.isConnected())
            return false;
        const auto listening = runFlagged(manager.startListen());
        if (!spinUntil([&] { return *listening; }) || !manager.listening())
            return false;
        QObject::connect(&manager, &ConnectionManager::liveChanged, [this] { onChange(); });
        return true;
    }

    void onChange()
    {
        ++changes;
        if (everyEvent || secondsSince(lastFrame) >= kFrameSeconds)
            redraw();
    }

    void redraw()
    {
        lastFrame = SteadyClock::now();
        QList<std::optional<int>> history;
        history.reserve(manager.live().history.size());
        for (const LivePoint &point : manager.live().history)
            history.append(point.v);
        if (!LiveChart::shown(history.size()))
            return;
        LiveChart chart(history, LiveChart::Band{950, 1050}, theme);
        chart.chart().setSize(kChartSize);
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.chart().paint(painter);
        ++drawn;
    }

    // `count` readings in pieces, a lift-off now and then; true when all were handled.
    bool stream(int count = kEvents)
    {
        const qint64 before = changes;
        for (int i = 0; i < count; i += kPerChunk) {
            QByteArray piece;
            for (int j = i; j < std::min(count, i + kPerChunk); ++j) {
                piece += j % 50 == 49 ? QByteArray("! nc\n")
                                      : "! m t=" + QByteArray::number(1000 + (j * 37) % 100) + " seq=" + QByteArray::number(++seq) + '\n';
            }
            transport->reply(piece);
        }
        return spinUntil([&] { return changes - before == count; });
    }

    static double secondsSince(SteadyClock::time_point start) { return microsecondsSince(start) / 1e6; }

    bool everyEvent;
    std::shared_ptr<ScriptedTransport> transport;
    ScriptedGauge gauge;
    ConnectionManager manager;
    ChartTheme theme = ChartTheme::of(false);
    QImage image;
    qint64 seq = 0;
    qint64 changes = 0; // live state changes seen
    qint64 drawn = 0;
    SteadyClock::time_point lastFrame;
};

// Readings as fast as they can be handled; arg 1: the chart redrawn for every one.
void BM_LivePipeline(benchmark::State &state)
{
    const bool everyEvent = state.range(0) != 0;
    Pipeline pipeline(everyEvent);
    // Warmed up with a full history, as after the first seconds of listening.
    if (!pipeline.start() || !pipeline.stream()) {
        state.SkipWithError("could not listen");
        return;
    }
    const int events = everyEvent ? kEvents : 20 * kEvents;
    std::vector<double> rates;
    std::vector<double> frames;
    for (auto _ : state) {
        const qint64 drawnBefore = pipeline.drawn;
        const auto start = SteadyClock::now();
        const bool complete = pipeline.stream(events);
        const double seconds = Pipeline::secondsSince(start);
        if (!complete || (everyEvent && pipeline.drawn - drawnBefore != events)) {
            state.SkipWithError("events lost or not drawn");
            break;
        }
        state.SetIterationTime(seconds);
        rates.push_back(events / seconds);
        frames.push_back(double(pipeline.drawn - drawnBefore) / seconds);
    }
    state.counters["readings_per_s_median"] = median(rates);
    state.counters["redraws_per_s_median"] = median(frames);
    state.SetItemsProcessed(state.iterations() * events);
}

// 140 readings a second, each as it comes, for two seconds of wall time, with the
// chart redrawn at the page's rate: the CPU share of one core.
void BM_LivePipelineAt140(benchmark::State &state)
{
    constexpr int kRate = 140;
    constexpr int kReadings = 2 * kRate;
    Pipeline pipeline(false);
    if (!pipeline.start() || !pipeline.stream()) {
        state.SkipWithError("could not listen");
        return;
    }
    std::vector<double> shares;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        const double cpuStart = cpuSeconds();
        for (int reading = 1; reading <= kReadings; ++reading) {
            if (!pipeline.stream(1)) {
                state.SkipWithError("events lost");
                return;
            }
            idleUntil(start, double(reading) / kRate);
        }
        const double seconds = Pipeline::secondsSince(start);
        state.SetIterationTime(seconds);
        shares.push_back((cpuSeconds() - cpuStart) / seconds * 100);
    }
    state.counters["cpu_pct_median"] = median(shares);
}

} // namespace

BENCHMARK(BM_LivePipeline)->ArgName("every_event")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);
BENCHMARK(BM_LivePipelineAt140)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the chart's texts need it
    return runBenchmarks(argc, argv);
}
