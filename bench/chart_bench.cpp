// SPDX-License-Identifier: MIT
// Redraw of a long points series: the whole file, and once more after zooming in.
#include "benchsupport.h"
#include "chart.h"
#include "pointschart.h"
#include "pointsfile.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kRecords = 1000000;
const QSizeF kSize(1100, 150);

const PointsFile &longFile()
{
    // Built on first use and shared by every benchmark, so the million records are made only once
    // and outside the timed loops.
    static const PointsFile file = [] {
        PointsFile f;
        f.records.resize(kRecords);
        // Each thickness is about 1000, with a slow sine swing of up to ±80 and a small jitter.
        // For example, i = 10000 gives 1000 + 67 + 10 = 1077. Every 997th record, i = 0 included,
        // holds 0.
        for (int i = 0; i < kRecords; ++i) {
            f.records[i].index = i;
            // A reading without a value now and then breaks the line.
            f.records[i].thickness = i % 997 == 0 ? 0 : 1000 + int(80 * std::sin(i * 1e-4)) + (i * 7919) % 37;
        }
        return f;
    }();
    return file;
}

void redraw(benchmark::State &state, double visible)
{
    PointsChart points(longFile(), ChartTheme::of(false));
    Chart &chart = points.chart();
    chart.setSize(kSize);
    // The visible window starts at the middle of the series, so zoomed_10000 shows records 500000
    // to 510000.
    chart.setXRange(kRecords / 2.0, kRecords / 2.0 + visible);
    QImage image(kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        // The painter lives for one pass only. Each pass therefore paints onto a freshly whitened
        // image, and the painting is ended before the next fill.
        QPainter painter(&image);
        chart.paint(painter);
    }
    state.counters["visible"] = visible;
}

void BM_RedrawWhole(benchmark::State &state)
{
    PointsChart points(longFile(), ChartTheme::of(false));
    Chart &chart = points.chart();
    chart.setSize(kSize);
    QImage image(kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.paint(painter);
    }
}

// Zooming in: a new x range (the value range is fitted again) and one redraw.
void BM_ZoomAndRedraw(benchmark::State &state)
{
    PointsChart points(longFile(), ChartTheme::of(false));
    Chart &chart = points.chart();
    chart.setSize(kSize);
    QImage image(kSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    double span = kRecords;
    for (auto _ : state) {
        // The span halves on each pass (500000, 250000, … down to about 7.6 records) and then
        // starts again at the whole series. That makes a cycle of 18 redraws of ever narrower
        // windows, each beginning a third of the way in.
        span = span > 10 ? span / 2 : kRecords;
        chart.setXRange(kRecords / 3.0, kRecords / 3.0 + span);
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.paint(painter);
    }
}

} // namespace

BENCHMARK(BM_RedrawWhole)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, zoomed_10000, 10000.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, zoomed_500, 500.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomAndRedraw)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Set before the QGuiApplication is made, so the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // text needs it
    return runBenchmarks(argc, argv);
}
