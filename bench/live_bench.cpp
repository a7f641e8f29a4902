// The live pipeline offscreen: v2 events from a scripted gauge through the real
// V2Link and V2Client into the ConnectionManager's LiveState, and the live chart
// redrawn into an image for every event. Reports the sustained readings per
// second (every event handled and drawn, nothing left queued) and the CPU share
// of one core that 140 readings per second take.
#include "benchsupport.h"
#include "charttheme.h"
#include "connectionmanager.h"
#include "livechart.h"
#include "protocoldetection.h"
#include "scriptedgauge.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

constexpr int kEvents = 300;
constexpr int kPerChunk = 64; // events per piece of received bytes, as a serial read brings them
const QSizeF kChartSize(600, LiveChart::kHeight);

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A listening connection whose every change of the live state redraws the chart.
struct Pipeline
{
    Pipeline()
        : transport(std::make_shared<ScriptedTransport>())
        , gauge(transport, ScriptedGauge::Firmware::V2)
        , manager(
              Clock::system(), [](TransportPtr t) { return detectProtocol(std::move(t), Clock::system()); },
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
        QObject::connect(&manager, &ConnectionManager::liveChanged, [this] { redraw(); });
        return true;
    }

    void redraw()
    {
        ++changes;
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

    // kEvents readings in pieces, a lift-off now and then; true when all were handled.
    bool stream()
    {
        const qint64 before = changes;
        for (int i = 0; i < kEvents; i += kPerChunk) {
            QByteArray piece;
            for (int j = i; j < std::min(kEvents, i + kPerChunk); ++j) {
                piece += j % 50 == 49 ? QByteArray("! nc\n")
                                      : "! m t=" + QByteArray::number(1000 + (j * 37) % 100) + " seq=" + QByteArray::number(++seq) + '\n';
            }
            transport->reply(piece);
        }
        return spinUntil([&] { return changes - before == kEvents; });
    }

    std::shared_ptr<ScriptedTransport> transport;
    ScriptedGauge gauge;
    ConnectionManager manager;
    ChartTheme theme = ChartTheme::of(false);
    QImage image;
    qint64 seq = 0;
    qint64 changes = 0; // live state changes seen
    qint64 drawn = 0;
};

void BM_LivePipeline(benchmark::State &state)
{
    Pipeline pipeline;
    // Warmed up with a full history, as after the first seconds of listening.
    if (!pipeline.start() || !pipeline.stream()) {
        state.SkipWithError("could not listen");
        return;
    }
    std::vector<double> rates;
    std::vector<double> cpuPerReading;
    for (auto _ : state) {
        const qint64 drawnBefore = pipeline.drawn;
        const auto start = SteadyClock::now();
        const double cpuStart = cpuSeconds();
        const bool complete = pipeline.stream();
        const double seconds = microsecondsSince(start) / 1e6;
        const double cpu = cpuSeconds() - cpuStart;
        if (!complete || pipeline.drawn - drawnBefore != kEvents) {
            state.SkipWithError("events lost or not drawn");
            break;
        }
        state.SetIterationTime(seconds);
        rates.push_back(kEvents / seconds);
        cpuPerReading.push_back(cpu / kEvents);
    }
    state.counters["readings_per_s_median"] = median(rates);
    state.counters["cpu_us_per_reading_median"] = median(cpuPerReading) * 1e6;
    state.counters["cpu_pct_at_140_per_s"] = median(cpuPerReading) * 140 * 100;
    state.SetItemsProcessed(state.iterations() * kEvents);
}

} // namespace

BENCHMARK(BM_LivePipeline)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the chart's texts need it
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
