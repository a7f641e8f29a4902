// SPDX-License-Identifier: MIT
#include "ascan.h"
#include "ascanchart.h"
#include "axisticks.h"
#include "bscan.h"
#include "bscanchart.h"
#include "livechart.h"
#include "localization.h"
#include "minmaxindex.h"
#include "pointschart.h"
#include "pointsfile.h"
#include "zoommodel.h"

#include <QImage>
#include <QTest>
#include <cmath>

namespace {

// One theme for every chart and every colour check below.
const ChartTheme kTheme = ChartTheme::of(false);

// The pixel is painted in something close to `colour` (antialiasing and opacity allowed).
bool inks(const QImage &image, QPointF at, QColor colour, int tolerance = 60)
{
    // Floors the point to its pixel and sums the absolute red, green and blue differences. The
    // pixel "inks" the colour if the sum is below the tolerance.
    const QColor c = image.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
    return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
               + std::abs(c.blue() - colour.blue()) < tolerance;
}

// Some pixel within 1 px of the point is painted in about `colour`.
bool inksNear(const QImage &image, QPointF at, QColor colour)
{
    // Checks the 3x3 block around the point, which allows for lines that antialiasing shifts by a
    // pixel.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (inks(image, at + QPointF(dx, dy), colour))
                return true;
        }
    }
    return false;
}

bool blank(const QImage &image, QPointF at)
{
    // A tight tolerance of 12 against the surface colour, meaning nothing is drawn there.
    return inks(image, at, kTheme.surface, 12);
}

// One record per thickness, all at 5930 m/s. A thickness of 0 acts as a record with no reading in
// the tests below.
PointsFile pointsFile(const QList<int> &thicknesses)
{
    PointsFile file;
    for (int i = 0; i < thicknesses.size(); ++i)
        file.records.append({i, i + 2, {}, {}, thicknesses[i], 5930, 0, ModeKind::Se, 2});
    return file;
}

// Three peaks: 2.50 mm at 55 dB (echo 0), 9.80 mm at 50 dB (echo 1) and 10.00 mm at 30 dB (echo
// 2), with a thickness of 9.80 mm.
AScan sampleScan()
{
    AScan scan;
    scan.speed = 5930;
    scan.thickness = 980;
    scan.threshold = 20; // level 40
    scan.points = {{250, 55, 0}, {980, 50, 1}, {1000, 30, 2}};
    return scan;
}

QColor blend(QColor colour, double opacity)
{
    // Mixes the colour linearly over the surface at the given opacity. This is the shade a
    // translucent fill leaves on an empty background.
    const QColor s = kTheme.surface;
    return QColor::fromRgbF(s.redF() + (colour.redF() - s.redF()) * opacity, s.greenF() + (colour.greenF() - s.greenF()) * opacity,
                            s.blueF() + (colour.blueF() - s.blueF()) * opacity);
}

} // namespace

class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    // en labels and tooltips, with decimal points and "mm".
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void tickSteps_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        // 600 px with ticks at least 60 px apart: a tenth of the range at most.
        QTest::newRow("nice: 11.1 mm") << false << 11.0965 << 2.0 << 0;
        QTest::newRow("nice: 1.78 mm") << false << 1.779 << 0.2 << 1;
        // 0.6 / 10 = 0.06 needs 0.1, and 0.2 / 10 = 0.02 is met exactly by 0.02.
        QTest::newRow("nice: 0.6 mm") << false << 0.6 << 0.1 << 1;
        QTest::newRow("nice: 0.2 mm") << false << 0.2 << 0.02 << 2;
        // Whole steps never go below 1, even though 3 / 10 = 0.3 would allow it.
        QTest::newRow("whole: 3 measurements") << true << 3.0 << 1.0 << 0;
        // 230 / 10 = 23 rounds up to the whole step 25.
        QTest::newRow("whole: 230 measurements") << true << 230.0 << 25.0 << 0;
        QTest::newRow("nice: 22 mm") << false << 22.0 << 2.5 << 1;
        QTest::newRow("nice: 2.2 mm") << false << 2.2 << 0.25 << 2;
        QTest::newRow("whole: a million records") << true << 1e6 << 100000.0 << 0;
        // 60 px spacing would need 1e8, but the expected 1e7 shows that the step stops growing at
        // the end of the whole-step list.
        QTest::newRow("whole: past the list") << true << 1e9 << 1e7 << 0;
    }

    void tickSteps()
    {
        QFETCH(bool, whole);
        QFETCH(double, range);
        QFETCH(double, step);
        QFETCH(int, decimals);
        const double chosen = whole ? axis::stepFrom(axis::kWholeSteps, range, 600, 60) : axis::niceStep(range, 600, 60);
        QVERIFY2(std::abs(chosen - step) < 1e-12, qPrintable(QString::number(chosen)));
        // The decimals shown follow the step: 2 has none, 0.2 and 2.5 have one, 0.02 and 0.25 have
        // two.
        QCOMPARE(axis::decimalsForStep(chosen), decimals);
        // Only multiples of the step within [0.5, 2.5] become ticks, so 1 and 2.
        QCOMPARE(axis::ticks(0.5, 2.5, 1), (QList<double>{1, 2}));
    }

    // At any width every depth label reads back as its tick's value.
    void ascanDepthLabelsAreExact()
    {
        // Sweeps 81 widths from 200 to 1000 px. The whole view is shown again at each width so the
        // ticks are recomputed.
        AScanChart scan(sampleScan(), kTheme);
        Chart &chart = scan.chart();
        for (int width = 200; width <= 1000; width += 10) {
            chart.setSize({double(width), AScanChart::kHeight});
            scan.showWhole();
            for (const auto &[value, label] : chart.xTicks()) {
                // A label that was rounded too coarsely would parse to a value different from its
                // tick.
                QVERIFY2(std::abs(label.toDouble() - value) < 1e-9,
                         qPrintable(QStringLiteral("%1 px: %2 for %3").arg(width).arg(label).arg(value)));
            }
        }
    }

    // A million records: the record numbers' labels stay as far apart as the axis asks.
    void pointsLabelsKeepApartOverAMillionRecords()
    {
        // A million records all at 10.00 mm, checked at three widths.
        PointsChart points(pointsFile(QList<int>(1000000, 1000)), kTheme);
        Chart &chart = points.chart();
        for (const double width : {400.0, 800.0, 1600.0}) {
            chart.setSize({width, PointsChart::kHeight});
            const QList<Chart::Tick> ticks = chart.xTicks();
            QVERIFY(ticks.size() >= 2);
            // The pixel distance between the first two ticks must be at least the axis's requested
            // spacing.
            const double apart = chart.xToPixel(ticks[1].value) - chart.xToPixel(ticks[0].value);
            QVERIFY2(apart >= chart.options().x.spacing, qPrintable(QString::number(apart)));
            // Record-number labels are plain integers, with no grouping or exponent.
            QCOMPARE(ticks.last().label, QString::number(qint64(ticks.last().value)));
        }
    }

    void pointsLineBreaksAtAGap()
    {
        // The 0 at record 3 is a gap between readings 2 and 4.
        PointsChart points(pointsFile({1000, 1010, 0, 1030, 1040}), kTheme);
        Chart &chart = points.chart();
        const QImage image = chart.toImage();
        // The default image is 600x150 px.
        QCOMPARE(image.size(), QSize(600, 150));
        // Dots and the line where the values say, nothing across the gap at record 3.
        QVERIFY(inksNear(image, {chart.xToPixel(1), chart.yToPixel(10.00)}, kTheme.accent));
        // Halfway between records 1 and 2 the line passes 10.05 mm, the mean of 10.00 and 10.10.
        QVERIFY(inksNear(image, {(chart.xToPixel(1) + chart.xToPixel(2)) / 2, chart.yToPixel(10.05)}, kTheme.accent));
        QVERIFY(inksNear(image, {chart.xToPixel(4), chart.yToPixel(10.30)}, kTheme.accent));
        // With the wide tolerance of 200, even faint ink at record 3's would-be height fails, so
        // no line bridges the gap.
        QVERIFY(!inks(image, {chart.xToPixel(3), chart.yToPixel(10.20)}, kTheme.accent, 200));
        // Hovering near a gap record names it and says it has no reading.
        QCOMPARE(points.hover({chart.xToPixel(3) + 2, 50})->text, QStringLiteral("№ 3 · no reading"));
        QCOMPARE(points.hover({chart.xToPixel(4), 50})->text, QStringLiteral("№ 4 · 10.30 mm"));
    }

    // Values by pattern: a digit is a value, '.' a gap; every answer against a plain scan.
    void minMaxIndexAgreesWithAScan_data()
    {
        // Each row is decoded character by character into values, so gap runs and edge positions
        // can be written compactly.
        QTest::addColumn<QString>("pattern");
        QTest::newRow("empty") << "";
        QTest::newRow("one gap") << ".";
        QTest::newRow("one value") << "5";
        QTest::newRow("only gaps") << ".......";
        QTest::newRow("values at the ends") << "3.......7";
        QTest::newRow("odd length, value last") << "........4";
        QTest::newRow("gap runs across levels") << "1...............2.3..........9...";
        QTest::newRow("no gaps") << "9182736455";
    }

    void minMaxIndexAgreesWithAScan()
    {
        QFETCH(QString, pattern);
        QList<double> values;
        for (const QChar c : pattern)
            values.append(c == u'.' ? std::nan("") : c.digitValue());
        const MinMaxIndex index(values);
        const qsizetype n = values.size();
        QCOMPARE(index.size(), n);
        // Covers i from -1 to n, one step outside the list on both sides, so out-of-range queries
        // are clamped.
        for (qsizetype i = -1; i <= n; ++i) {
            // Brute-force expectation: the first value at or after max(i, 0), or n if there is
            // none.
            qsizetype next = std::max<qsizetype>(i, 0);
            while (next < n && std::isnan(values[next]))
                ++next;
            // The last value at or before min(i, n - 1), or -1 if there is none.
            qsizetype previous = std::min(i, n - 1);
            while (previous >= 0 && std::isnan(values[previous]))
                --previous;
            QCOMPARE(index.nextValue(i), next);
            QCOMPARE(index.previousValue(i), previous);
            // Every half-open range [i, to) is compared with a plain min/max over its values. A
            // range holding only gaps has min > max and must be reported empty.
            for (qsizetype to = i + 1; to <= n; ++to) {
                double min = INFINITY;
                double max = -INFINITY;
                for (qsizetype k = std::max<qsizetype>(i, 0); k < to; ++k) {
                    if (!std::isnan(values[k])) {
                        min = std::min(min, values[k]);
                        max = std::max(max, values[k]);
                    }
                }
                const MinMaxIndex::Extent extent = index.extent(i, to);
                QCOMPARE(extent.empty(), min > max);
                if (!extent.empty())
                    QCOMPARE(std::pair(extent.min, extent.max), std::pair(min, max));
            }
        }
    }

    void pointsBounds()
    {
        // Two records span x from 1 to 2, with a minimum span of 1.
        PointsChart two(pointsFile({1000, 1000}), kTheme);
        const ZoomBounds b = two.bounds();
        QCOMPARE(b.lo, 1.0);
        QCOMPARE(b.hi, 2.0);
        QCOMPARE(b.minSpan, 1.0);
        PointsChart many(pointsFile(QList<int>(300, 1000)), kTheme);
        // With 300 records the minimum zoom span is 4 records and dots are turned off.
        QCOMPARE(many.bounds().minSpan, 4.0);
        QCOMPARE(many.chart().options().series.dotSize, 0.0);
        ZoomModel model([&many] { return many.bounds(); });
        // The requested view is narrower than the 4-record minimum. The expected view starts at
        // record 9, and its label reads 9–13.
        model.set(10.4, 12);
        QCOMPARE(model.viewMin(), 9.0);
        QCOMPARE(many.rangeLabel(model.viewMin(), model.viewMax()), QStringLiteral("No. 9–13 of 300"));
    }

    void bscanBarsHangFromTheTop()
    {
        BScan scan;
        scan.values = {1000, 0, 500, 800};
        BScanChart bscan(scan, kTheme);
        const Chart &chart = bscan.chart();
        // For a deepest value of 10.00 mm the axis goes down to 11.5 mm.
        QCOMPARE(chart.yMax(), 11.5);
        const QImage image = chart.toImage();
        // Bars are drawn at 70% opacity, so they are compared with that blend over the surface.
        const QColor bar = blend(kTheme.accent, 0.7);
        const double top = chart.plotArea().top();
        // Sampled beside the grid lines, which show through the bars' opacity.
        QVERIFY(inks(image, {chart.xToPixel(1) + 3, top + 2}, bar, 20));
        // A bar reaches from the top down to its value. At record 1 (10.00 mm) the bar has ink at
        // 9.9 mm and none at 10.2.
        QVERIFY(inks(image, {chart.xToPixel(1) + 3, chart.yToPixel(9.9)}, bar, 20));
        QVERIFY(!inks(image, {chart.xToPixel(1) + 3, chart.yToPixel(10.2)}, bar, 20));
        QVERIFY(!inks(image, {chart.xToPixel(2), top + 2}, bar, 20)); // a value of 0 has no bar
        // Wide bars keep a 1 px gap between them.
        const int edge = int(std::round(chart.xToPixel(3.5)));
        // The boundary between bars 3 and 4, rounded to a pixel. The pixel left of it is empty,
        // and those on either side are inked.
        QVERIFY(!inks(image, {edge - 1 + 0.5, top + 2}, bar, 20));
        QVERIFY(inks(image, {edge - 2 + 0.5, top + 2}, bar, 20));
        QVERIFY(inks(image, {edge + 0.5, top + 2}, bar, 20));
        QCOMPARE(bscan.hover({chart.xToPixel(2), 100})->text, QStringLiteral("№ 2 · no reading"));
        QCOMPARE(bscan.hover({chart.xToPixel(4) + 3, 100})->text, QStringLiteral("№ 4 · 8.00 mm"));
    }

    void narrowBarsTouch()
    {
        BScan scan;
        scan.values = QList<int>(200, 1000);
        BScanChart bscan(scan, kTheme);
        const Chart &chart = bscan.chart();
        // At 600 px, 200 bars are under 6 px wide each, so no gap is left between them.
        QVERIFY(chart.plotArea().width() / 200 < 6);
        const QImage image = chart.toImage();
        const double y = chart.plotArea().top() + 5;
        // Scans every pixel from record 10 to 20 just under the top. Every pixel must be inked
        // with bar colour.
        for (double x = chart.xToPixel(10); x < chart.xToPixel(20); x += 1)
            QVERIFY(inks(image, {x, y}, blend(kTheme.accent, 0.7), 20));
    }

    void ascanOverlay()
    {
        AScanChart scan(sampleScan(), kTheme);
        Chart &chart = scan.chart();
        // At 800 px the whole view spans 0 to 11.0965 mm, labelled with two decimals as
        // "0.00–11.10 mm".
        chart.setSize({800, AScanChart::kHeight});
        scan.showWhole();
        QVERIFY(std::abs(chart.xMax() - 11.0965) < 1e-9);
        QCOMPARE(scan.rangeLabel(chart.xMin(), chart.xMax()), QStringLiteral("0.00–11.10 mm"));
        const QImage image = chart.toImage();
        // The signal peaks where the echo is; the threshold is a dashed danger line at 40 dB.
        QVERIFY(inksNear(image, {chart.xToPixel(2.5), chart.yToPixel(55)}, kTheme.accent));
        // Under the curve at 2.5 mm the area has a 16% accent fill.
        QVERIFY(inks(image, {chart.xToPixel(2.5), chart.yToPixel(33)}, blend(kTheme.accent, 0.16), 12));
        // Counts pixels along the 40 dB threshold row that are painted in the danger colour.
        int danger = 0;
        for (int x = int(chart.plotArea().left()); x < int(chart.plotArea().right()); ++x)
            danger += inks(image, {x + 0.5, std::floor(chart.yToPixel(40)) + 0.5}, kTheme.danger) ? 1 : 0;
        // Between 40% and 80% of the row is inked, so the line is dashed rather than solid or
        // missing.
        QVERIFY(danger > chart.plotArea().width() * 0.4 && danger < chart.plotArea().width() * 0.8);
        // The thickness triangle under the top at 9.80 mm; echo 1's bracket 4 dB under its peak.
        QVERIFY(inks(image, {chart.xToPixel(9.8), chart.plotArea().top() + 3}, kTheme.ok));
        // Echo 1's bracket at 46 dB (4 dB under its 50 dB peak), sampled 0.8 mm left of its 9.80
        // mm peak.
        QVERIFY(inks(image, {chart.xToPixel(9.8 - 0.8), chart.yToPixel(46)}, ascan::echoColor(1)));
    }

    void ascanMarksByClick()
    {
        AScanChart scan(sampleScan(), kTheme);
        Chart &chart = scan.chart();
        // Just below echo 1's 50 dB peak at 9.80 mm.
        const QPointF peak(chart.xToPixel(9.8), chart.yToPixel(45));
        // A release 5 px from the press counts as a drag, while a 2 px offset still counts as a
        // click.
        QVERIFY(!scan.click(peak, peak + QPointF(5, 0))); // a drag marks nothing
        QVERIFY(scan.marks().isEmpty());
        QVERIFY(scan.click(peak, peak + QPointF(2, 2)));
        QCOMPARE(scan.marks().marks(), (QList<Echo>{{9.8, 50, 1}}));
        const QImage image = chart.toImage();
        // A marked echo gets a label painted in the text colour near the top of the plot.
        QVERIFY(inks(image, {chart.xToPixel(9.8) + 5, chart.plotArea().top() + 26}, kTheme.text));
        // Clicking the same echo again unmarks it.
        QVERIFY(scan.click(peak, peak));
        QVERIFY(scan.marks().isEmpty());

        const std::optional<ChartTooltip> tooltip = scan.hover(peak);
        QVERIFY(tooltip);
        QCOMPARE(tooltip->text, QStringLiteral("9.80 mm · 50 dB"));
        QCOMPARE(tooltip->echoText, QStringLiteral("Echo 1"));
        QCOMPARE(tooltip->echoColor, ascan::echoColor(1));
        // Far from any peak, hover gives no tooltip.
        QVERIFY(!scan.hover({chart.xToPixel(5), chart.yToPixel(10)}));
    }

    // Peaks counted by depth whatever their order in the file; echo numbers each once.
    void ascanMarksByIndexAndEchoNumbers()
    {
        AScan scan = sampleScan();
        // Peaks are given out of depth order. Sorted by depth they are 2.50, 9.80, 10.00 and 12.00
        // mm.
        scan.points = {{1000, 30, 2}, {250, 55, 0}, {1200, 20, 2}, {980, 50, 1}};
        AScanChart chart(scan, kTheme);
        // Echo 0 is not listed, and echo 2 appears twice but is listed once.
        QCOMPARE(chart.echoNumbers(), (QList<int>{1, 2}));
        // markHalfWave takes a 1-based position in depth order: 3 is 10.00 mm and 1 is 2.50 mm.
        QVERIFY(chart.markHalfWave(3));
        QVERIFY(chart.markHalfWave(1));
        QVERIFY(chart.markHalfWave(3)); // marked already: stays marked
        QCOMPARE(chart.marks().marks(), (QList<Echo>{{2.5, 55, 0}, {10.0, 30, 2}}));
        for (const int outside : {0, 5})
            QVERIFY(!chart.markHalfWave(outside));
        QCOMPARE(chart.marks().marks().size(), 2);

        scan.points = {{250, 55, 0}};
        QVERIFY(AScanChart(scan, kTheme).echoNumbers().isEmpty());
    }

    void liveChartBandAndGaps()
    {
        // The second reading is missing. The band from 10.10 to 10.30 mm is the tolerance being
        // shaded.
        LiveChart live({1000, std::nullopt, 1040, 1020}, LiveChart::Band{1010, 1030}, kTheme);
        const Chart &chart = live.chart();
        const QImage image = chart.toImage(2);
        // Drawn at scale 2, so every logical coordinate below is doubled and 600x220 becomes
        // 1200x440.
        QCOMPARE(image.size(), QSize(1200, 440));
        // Inside the band the plot has a 14% ok-colour fill, and at 10.35 mm, outside the band, it
        // is blank.
        QVERIFY(inks(image, {2 * (chart.plotArea().left() + 3), 2 * chart.yToPixel(10.23)}, blend(kTheme.ok, 0.14), 12));
        QVERIFY(blank(image, {2 * (chart.plotArea().left() + 3), 2 * chart.yToPixel(10.35)}));
        QVERIFY(inksNear(image, {2 * chart.xToPixel(0), 2 * chart.yToPixel(10.0)}, kTheme.accent));
        // No line bridges the lift-off between the first and the third reading.
        QVERIFY(!inks(image, {2 * chart.xToPixel(1), 2 * chart.yToPixel(10.2)}, kTheme.accent, 200));
        // The corner outside the plot is filled with the surface colour.
        QCOMPARE(image.pixelColor(0, 0), kTheme.surface);
    }

    // A long series drawn column by column covers, in every pixel column, the same
    // rows as the values that fall into it.
    void longSeriesDrawnAsColumnExtents()
    {
        const int n = 50000;
        QList<double> xs(n);
        QList<double> ys(n);
        for (int i = 0; i < n; ++i) {
            xs[i] = i;
            // A smooth sine plus a deterministic jitter of 0 to 0.5, so neighbouring values in one
            // column differ.
            ys[i] = 10 + std::sin(i * 0.013) + ((i * 7919) % 101) / 200.0;
        }
        ChartOptions options;
        options.series.color = QColor(Qt::black);
        options.series.lineWidth = 1;
        // Axes are hidden so the plot takes the whole image.
        options.x.shown = false;
        options.y.shown = false;
        Chart chart(options, kTheme);
        chart.setData(xs, ys);
        chart.setSize({500, 200});
        chart.setXRange(0, n - 1);
        const QImage image = chart.toImage();
        const QRectF plot = chart.plotArea();
        // Every 37th pixel column, keeping 5 px from the edges.
        for (int c = 5; c < int(plot.width()) - 5; c += 37) {
            const double from = chart.pixelToX(plot.left() + c);
            const double to = chart.pixelToX(plot.left() + c + 1);
            double lo = 1e9;
            double hi = -1e9;
            // Finds the values whose x falls in this column, [from, to), and their lowest and
            // highest y.
            for (int i = int(std::ceil(from)); i < to; ++i) {
                lo = std::min(lo, ys[i]);
                hi = std::max(hi, ys[i]);
            }
            const double px = plot.left() + c + 0.5;
            // Every row strictly inside that extent, one pixel in from each end, must be inked.
            for (double y = chart.yToPixel(hi) + 1; y < chart.yToPixel(lo) - 1; y += 1)
                QVERIFY2(inks(image, {px, y}, Qt::black, 200), qPrintable(QStringLiteral("column %1").arg(c)));
            // Three pixels beyond either end must be blank, so the column is not overdrawn.
            QVERIFY(blank(image, {px, chart.yToPixel(hi) - 3}));
            QVERIFY(blank(image, {px, chart.yToPixel(lo) + 3}));
        }
    }

    // A series whose x is its index draws the same picture and finds the same
    // points as one given every x: exact and column by column, bars, gaps, and
    // view edges between records.
    void seriesByIndexDrawsAsExplicitXs_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("firstX");
        QTest::addColumn<SeriesStyle>("style");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("few, whole") << 40 << 1.0 << SeriesStyle::Line << 1.0 << 40.0;
        QTest::newRow("few, between records") << 40 << 1.0 << SeriesStyle::Line << 3.4 << 17.6;
        QTest::newRow("many, whole") << 200000 << 1.0 << SeriesStyle::Line << 1.0 << 200000.0;
        QTest::newRow("many, zoomed") << 200000 << 1.0 << SeriesStyle::Line << 1234.5 << 98765.25;
        QTest::newRow("from 0, past the ends") << 3000 << 0.0 << SeriesStyle::Line << -10.0 << 3100.0;
        QTest::newRow("bars") << 5000 << 0.0 << SeriesStyle::Bars << 10.5 << 4000.0;
        QTest::newRow("bars, few") << 30 << 0.0 << SeriesStyle::Bars << 2.0 << 20.0;
    }

    void seriesByIndexDrawsAsExplicitXs()
    {
        QFETCH(int, count);
        QFETCH(double, firstX);
        QFETCH(SeriesStyle, style);
        QFETCH(double, from);
        QFETCH(double, to);
        QList<double> xs(count);
        QList<double> ys(count);
        for (int i = 0; i < count; ++i) {
            xs[i] = firstX + i;
            // Every 97th value, starting at index 13, is a gap, so both paths also have to break
            // the line in the same places.
            ys[i] = i % 97 == 13 ? std::nan("") : 10 + std::sin(i * 0.07) + (i * 7919 % 101) / 300.0;
        }
        ChartOptions options;
        options.series.style = style;
        options.series.color = kTheme.accent;
        options.series.dotSize = 4;
        Chart given(options, kTheme);
        given.setData(xs, ys);
        Chart computed(options, kTheme);
        // The same values given with an implied x of firstX + i instead of an explicit list.
        computed.setSeries(ys, firstX);
        for (Chart *chart : {&given, &computed}) {
            chart->setSize({640, 200});
            chart->setXRange(from, to);
        }
        QCOMPARE(computed.yMin(), given.yMin());
        QCOMPARE(computed.yMax(), given.yMax());
        // The two scale-2 images must be identical pixel for pixel.
        QCOMPARE(computed.toImage(2), given.toImage(2));
        // Includes points outside the view and NaN, so the edge handling must match as well.
        for (double x : {from - 5, from, (from + to) / 2, to - 0.5, to + 5, std::nan("")})
            QCOMPARE(computed.nearestIndex(x), given.nearestIndex(x));
        // The last index maps to firstX + count - 1, the same as the explicit list.
        QCOMPARE(computed.xAt(count - 1), xs.last());
    }
};

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
