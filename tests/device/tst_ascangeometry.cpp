// SPDX-License-Identifier: MIT
#include "ascan.h"
#include "ascangeometry.h"
#include "halfwavemarks.h"
#include "localization.h"

#include <QTest>
#include <cmath>

namespace {

// Builds an AScan from a velocity, a thickness and peak points. Points are {depth, level, echo
// number}, with depth in hundredths of a millimetre (980 is 9.80 mm, as the chart tests show).
AScan scanOf(int speed, int thickness, QList<AScanPoint> points)
{
    AScan scan;
    scan.speed = speed;
    scan.thickness = thickness;
    scan.points = std::move(points);
    return scan;
}

// Absolute tolerance used for every floating comparison in this file.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

class TestAScanGeometry : public QObject
{
    Q_OBJECT

private slots:
    // Sets en once for the whole class, so the marks' texts use a decimal point.
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void halfWaveFollowsTheVelocity_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<double>("width");
        // The expected width is the velocity divided by 20000: 5930 gives 0.2965 mm and 3240 gives
        // 0.162 mm.
        QTest::newRow("5930 m/s") << 5930 << 0.2965;
        // A velocity of 0 gives the same width as 5930 m/s.
        QTest::newRow("no velocity stored: 5930 m/s") << 0 << 0.2965;
        QTest::newRow("3240 m/s") << 3240 << 0.162;
    }

    void halfWaveFollowsTheVelocity()
    {
        QFETCH(int, speed);
        QFETCH(double, width);
        const AScan scan = scanOf(speed, 0, {});
        // The text is only checked for the 0.2965 mm rows. It rounds the width to two decimals,
        // "0.30 mm".
        QVERIFY(near(ascan::halfWaveWidth(scan), width));
        if (width > 0.25)
            QCOMPARE(HalfWaveMarks::halfWaveText(width), QStringLiteral("Half-wave ≈ 0.30 mm (probe frequency assumed 5 MHz)"));
    }

    void depthRange_data()
    {
        QTest::addColumn<int>("thickness");
        QTest::addColumn<qint64>("deepestEcho");
        QTest::addColumn<double>("range");
        // Both rows have a deepest point of 10.00 mm, one from the echo at 1000 and one from the
        // thickness of 1000, and both expect the same 11.0965 mm range.
        QTest::newRow("deepest echo beyond the thickness") << 980 << qint64(1000) << 11.0965;
        QTest::newRow("thickness beyond the echoes") << 1000 << qint64(500) << 11.0965;
        // Thickness 0 and a deepest echo at 0.30 mm give a range raised to the 1 mm minimum.
        QTest::newRow("shallow scan: at least 1 mm") << 0 << qint64(30) << 1.0;
    }

    void depthRange()
    {
        QFETCH(int, thickness);
        QFETCH(qint64, deepestEcho);
        QFETCH(double, range);
        // Echo 0 at 0.20 mm, plus the row's deepest echo as echo 1.
        const AScan scan = scanOf(5930, thickness, {{20, 30, 0}, {deepestEcho, 20, 1}});
        QVERIFY2(near(ascan::depthRange(scan), range), qPrintable(QString::number(ascan::depthRange(scan), 'g', 12)));
    }

    void signalIsSampledAroundTheEchoesOnly()
    {
        const double w = 0.2965;
        const QList<Echo> echoes{{1.0, 40, 1}, {0.05, 30, 0}};
        // The curve for two echoes, sampled from 0 to 2 mm with half-wave width w.
        const QList<QPointF> curve = ascan::signalCurve(echoes, w, 0, 2);
        // Both ends, 33 samples around 1 mm, and those of 0.05 mm that are not below 0
        // (the one landing on 0 itself counted once).
        int around = 0;
        // Counts the 33 samples spread over one half-wave centred on 0.05 mm that lie strictly
        // above 0. 0.05 - 0.14825 + 0.2965k/32 > 0 needs k ≥ 11, so 22 of them are kept.
        for (int k = 0; k <= 32; ++k)
            around += 0.05 - w / 2 + w * k / 32 > 1e-9 ? 1 : 0;
        // With those numbers the expected size is 2 + 33 + 22 = 57 points.
        QCOMPARE(curve.size(), 2 + 33 + around);
        QVERIFY(std::is_sorted(curve.begin(), curve.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
        // The point at x = 0 takes its height from the shallow echo, whose half-wave starts below
        // 0.
        QCOMPARE(curve.first(), QPointF(0, ascan::halfWaveShape(echoes[1], w, 0)));
        QCOMPARE(curve.last(), QPointF(2, 0));
        // A sample lands exactly on the 1 mm echo and reaches its full 40 dB.
        const auto peak = std::find_if(curve.begin(), curve.end(), [](QPointF p) { return near(p.x(), 1.0); });
        QVERIFY(peak != curve.end());
        QCOMPARE(peak->y(), 40.0);
        // At half a width past the peak the shape is about zero, and a full width past it the
        // shape is exactly 0.
        QVERIFY(near(ascan::halfWaveShape(echoes[0], w, 1.0 + w / 2), 0));
        QCOMPARE(ascan::halfWaveShape(echoes[0], w, 1.0 + w), 0.0);
    }

    void bracketWidensMoreSlowlyThanTheZoom()
    {
        const double w = 0.2965;
        const double h = 11.0965;
        const Echo echo{5, 30, 1};
        // Bracket over the whole range: 6.5 half-waves wide, and 4 dB under the 30 dB peak, so
        // level 26.
        const EchoBracket whole = ascan::echoBracket(echo, w, h, h);
        QVERIFY(near(whole.width, 6.5 * w));
        QCOMPARE(whole.level, 26.0);
        const EchoBracket zoomed = ascan::echoBracket(echo, w, h, h / 4);
        // Zooming in 4x shrinks the bracket in millimetres by 4^0.4 / 4, so on screen it grows
        // only by 4^0.4 ≈ 1.74 while the zoom grows 4x.
        QVERIFY(near(zoomed.width, 6.5 * w * std::pow(4.0, 0.4) / 4));
        // At 100x the formula would give 6.5 * 100^0.4 / 100 ≈ 0.41 w, which is below the floor of
        // 2 half-waves, so the width is 2w.
        QCOMPARE(ascan::echoBracket(echo, w, h, h / 100).width, 2 * w);
        // A 3 dB peak minus 4 dB would be -1, so the level is clamped at 0.
        QCOMPARE(ascan::echoBracket({5, 3, 1}, w, h, h).level, 0.0);
    }

    void pickEcho_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("level"); // NaN: pointer outside the plot
        QTest::addColumn<int>("picked");   // −1: none
        // Echoes at 4.9 mm (20 dB) and 5.1 mm (40 dB); 0.01 mm and 0.5 dB per pixel.
        QTest::newRow("tie: the higher level wins") << 5.0 << std::nan("") << 1;
        // The pointer at 5 dB is below both peaks, so depth decides: 4.95 mm is nearer the 4.9 mm
        // echo.
        QTest::newRow("below both peaks: the nearer in depth") << 4.95 << 5.0 << 0;
        // At 4.97 mm and 38 dB the low peak is 7 px away in depth and 36 px in level. The high one
        // is 13 px and 4 px away, so it is picked.
        QTest::newRow("above the low peak: the higher one is nearer") << 4.97 << 38.0 << 1;
        // 5.4 mm is 0.3 mm from the nearest echo, outside the 0.14825 mm radius, so nothing is
        // picked.
        QTest::newRow("beyond the radius: none") << 5.4 << 10.0 << -1;
    }

    void pickEcho()
    {
        QFETCH(double, x);
        QFETCH(double, level);
        QFETCH(int, picked);
        const QList<Echo> echoes{{4.9, 20, 1}, {5.1, 40, 2}};
        // The pick radius is half a half-wave, here 0.14825 mm.
        const double radius = ascan::pickRadius(0.2965, 0.01);
        QCOMPARE(radius, 0.2965 / 2);
        // The last two arguments are millimetres and decibels per pixel, matching the comment
        // above the rows.
        const auto found = ascan::pickEcho(echoes, x, std::isnan(level) ? std::nullopt : std::optional(level), radius,
                                           0.01, 0.5);
        QCOMPARE(found ? int(*found) : -1, picked);
    }

    void echoColoursCycleAfterFive()
    {
        // Colours are looked up by echo number starting at 1. The sixth repeats the first, so the
        // palette has five entries.
        QCOMPARE(ascan::echoColor(1), QColor(0xe8590c));
        QCOMPARE(ascan::echoColor(5), QColor(0xf59f00));
        QCOMPARE(ascan::echoColor(6), ascan::echoColor(1));
    }

    void marksAreNumberedByDepthWithTheirDistances()
    {
        HalfWaveMarks marks;
        // Marks are added in a different order from their depths. They are renumbered by depth:
        // 4.00 mm becomes 1 and 6.10 mm becomes 2.
        marks.toggle({6.10, 30, 2});
        marks.toggle({4.00, 42, 1});
        auto texts = [&marks] {
            QStringList out;
            for (const HalfWaveMarks::Distance &d : marks.distances())
                out.append(HalfWaveMarks::distanceText(d));
            return out;
        };
        // 6.10 - 4.00 gives the one distance, "1→2: 2.10 mm".
        QCOMPARE(texts(), QStringList{QStringLiteral("1→2: 2.10 mm")});
        marks.toggle({8.00, 20, 3});
        // With three marks, the neighbouring distances come first and then the span from the first
        // to the last mark (8.00 - 4.00 = 4.00).
        QCOMPARE(texts(), (QStringList{QStringLiteral("1→2: 2.10 mm"), QStringLiteral("2→3: 1.90 mm"),
                                       QStringLiteral("1→3: 4.00 mm")}));
        // A mark's text shows its depth and level.
        QCOMPARE(HalfWaveMarks::markText(marks.marks().first()), QStringLiteral("4.00 mm · 42 dB"));
        // The same echo again unmarks it.
        marks.toggle({6.10, 30, 2});
        // After unmarking 6.10, the remaining 4.00 and 8.00 are renumbered 1 and 2.
        QCOMPARE(texts(), QStringList{QStringLiteral("1→2: 4.00 mm")});
        // remove(1) drops the 4.00 mm mark. The single mark left has no distances.
        marks.remove(1);
        QCOMPARE(marks.marks(), (QList<Echo>{{8.00, 20, 3}}));
        QVERIFY(marks.distances().isEmpty());
    }
};

QTEST_MAIN(TestAScanGeometry)
#include "tst_ascangeometry.moc"
