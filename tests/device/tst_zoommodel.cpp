// SPDX-License-Identifier: MIT
#include "touchgesture.h"
#include "zoommodel.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>

namespace {

constexpr double kHalfWave = 0.2965;
constexpr double kScanRange = 11.0965;

ZoomBounds ascanBounds()
{
    // The third field asks for a minimum span of max(6 × 0.2965, 0.5) = 1.779, and no snap
    // function is given.
    return {0, kScanRange, std::max(6 * kHalfWave, 0.5), 0, kScanRange, {}};
}

ZoomBounds bscanBounds(int n)
{
    // The snap puts an edge halfway between bars: 10.3 gives round(9.8) + 0.5 = 10.5. The range
    // reaches half a bar beyond the first and last measurement.
    return {0.5, n + 0.5, 5, 1, double(n), [](double x) { return std::round(x - 0.5) + 0.5; }};
}

ZoomModel::BoundsFunction fixed(ZoomBounds bounds)
{
    // ZoomModel reads its bounds through a callable, and this one always returns the same bounds.
    return [bounds] { return bounds; };
}

} // namespace

class TestZoomModel : public QObject
{
    Q_OBJECT

private slots:
    void rangeRule_data()
    {
        QTest::addColumn<bool>("bscan");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // The centre 5.05 stays put while the 0.1-wide selection grows to 1.779, which is 0.8895
        // on each side.
        QTest::newRow("narrow selection widens to six half-waves around its centre")
            << false << 5.0 << 5.1 << 5.05 - 0.8895 << 5.05 + 0.8895;
        QTest::newRow("fitting the data shows the whole range") << false << 0.0 << kScanRange << 0.0 << kScanRange;
        QTest::newRow("wider than the range is the range") << false << -3.0 << 20.0 << 0.0 << kScanRange;
        // The 2-wide selection keeps its width and is moved to start at 0.
        QTest::newRow("past the left edge shifts inside") << false << -1.0 << 1.0 << 0.0 << 2.0;
        // 10.5..12 is first widened to 1.779 around 11.25, then shifted so that its right edge
        // lands on 11.0965.
        QTest::newRow("past the right edge shifts inside")
            << false << 10.5 << 12.0 << kScanRange - 1.779 << kScanRange;
        QTest::newRow("b-scan left edge snaps between bars") << true << 10.3 << 20.3 << 10.5 << 20.5;
        QTest::newRow("b-scan fit of 1..N is the whole range") << true << 1.0 << 100.0 << 0.5 << 100.5;
        // 40.2..41 is widened to 5 around 40.6, giving 38.1..43.1. The left edge then snaps to
        // 38.5, and the right edge follows to keep the width.
        QTest::newRow("b-scan narrow selection widens to five bars") << true << 40.2 << 41.0 << 38.5 << 43.5;
    }

    void rangeRule()
    {
        QFETCH(bool, bscan);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, min);
        QFETCH(double, max);
        ZoomModel model(fixed(bscan ? bscanBounds(100) : ascanBounds()));
        model.set(a, b);
        // Floating-point sums only approximate the expected edges, so a tolerance is used, and the
        // message prints the actual edge to 12 digits.
        QVERIFY2(std::abs(model.viewMin() - min) < 1e-9, qPrintable(QString::number(model.viewMin(), 'g', 12)));
        QVERIFY2(std::abs(model.viewMax() - max) < 1e-9, qPrintable(QString::number(model.viewMax(), 'g', 12)));
    }

    void derivedMembersFollowTheView()
    {
        ZoomModel model(fixed(ascanBounds()));
        QCOMPARE(model.full(), kScanRange);
        QVERIFY(!model.zoomed());
        QVERIFY(model.canZoomIn());
        // The slider's step is 0 for the full view and 1000 at the minimum span.
        QCOMPARE(model.step(), 0);
        model.set(5, 5.1);
        QVERIFY(std::abs(model.span() - 1.779) < 1e-9);
        QVERIFY(model.zoomed());
        QVERIFY(!model.canZoomIn());
        QCOMPARE(model.step(), 1000);
        // offset is the left edge as a fraction of the full range.
        QVERIFY(std::abs(model.offset() - model.viewMin() / kScanRange) < 1e-12);
        model.reset();
        QVERIFY(!model.zoomed());
    }

    void sliderMovesOnALogarithmicScale()
    {
        ZoomModel model(fixed(bscanBounds(100)));
        model.zoomTo(500);
        // Step 500 lies halfway on a log scale between the full span of 100 and the minimum of 5,
        // giving sqrt(500) ≈ 22.36.
        QVERIFY(std::abs(model.span() - std::sqrt(100.0 * 5)) < 1e-9);
        QCOMPARE(model.step(), 500);
        model.zoomTo(1000);
        QVERIFY(std::abs(model.span() - 5) < 1e-9);
        // Step 0 brings back the full, unzoomed view.
        model.zoomTo(0);
        QVERIFY(!model.zoomed());
    }

    void threeMeasurementsCannotZoom()
    {
        ZoomModel model(fixed(bscanBounds(3)));
        // The requested minimum span of 5 is capped at the 3-wide range (0.5..3.5), so no zoom is
        // possible and neither call emits viewChanged.
        QCOMPARE(model.minSpan(), 3.0);
        QVERIFY(!model.canZoomIn());
        QCOMPARE(model.step(), 0);
        QSignalSpy changed(&model, &ZoomModel::viewChanged);
        model.zoomTo(1000);
        model.zoomBy(0.5);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.span(), 3.0);
    }

    void zoomKeepsTheAnchorInPlace()
    {
        ZoomModel model(fixed({0, 100, 1, 0, 100, {}}));
        // With anchor 20 at a fifth of the view, halving to a span of 50 keeps 20 at a fifth: min
        // = 20 − 0.2 × 50 = 10.
        model.zoomBy(0.5, 20);
        QCOMPARE(model.viewMin(), 10.0);
        QCOMPARE(model.viewMax(), 60.0);
        // Without an anchor the centre 35 is kept, and the span of 25 gives 22.5..47.5.
        model.zoomBy(0.5);
        QCOMPARE(model.viewMin(), 22.5);
        QCOMPARE(model.viewMax(), 47.5);
        // Centring at 90 would give 77.5..102.5; the view is clamped to end at 100.
        model.centerAt(90);
        QCOMPARE(model.viewMax(), 100.0);
        // Panning past the start stops at the range's left edge.
        model.panBy(-200);
        QCOMPARE(model.viewMin(), 0.0);
    }

    void wheel_data()
    {
        QTest::addColumn<bool>("zoomedFirst");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPointF>("angleDelta");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        // Plot area 100 px wide from 0; pointer at 50 px; zoomed view 40..60.
        QTest::newRow("ctrl, wheel down, unzoomed: zooms out, nothing changes")
            << false << ctrl << QPointF(0, -120) << true << 0.0 << 100.0;
        // The pointer at 50 px marks value 50, and a span of 80 around it gives 10..90.
        QTest::newRow("ctrl, wheel up: zooms in by 0.8 at the pointer")
            << false << ctrl << QPointF(0, 120) << true << 10.0 << 90.0;
        // The zoomed span of 20 becomes 25 around 50, giving 37.5..62.5.
        QTest::newRow("ctrl, wheel down, zoomed: zooms out by 1.25")
            << true << ctrl << QPointF(0, -120) << true << 37.5 << 62.5;
        QTest::newRow("shift, unzoomed: the page scrolls") << false << shift << QPointF(0, -120) << false << 0.0 << 100.0;
        // −50 px over 100 px of a 20-wide span moves the view 10 later, from 40..60 to 50..70.
        QTest::newRow("shift, zoomed: pans by delta / width × span")
            << true << shift << QPointF(0, -50) << true << 50.0 << 70.0;
        QTest::newRow("shift turned horizontal by the platform") << true << shift << QPointF(-50, 0) << true << 50.0 << 70.0;
        // A mostly horizontal delta pans on its own; +50 px moves 40..60 back by 10.
        QTest::newRow("mostly horizontal, zoomed: pans") << true << 0 << QPointF(50, 10) << true << 30.0 << 50.0;
        // The wheel returns false, so the event is left for the page to scroll, and the view stays
        // unchanged.
        QTest::newRow("vertical without keys, zoomed: the page scrolls") << true << 0 << QPointF(0, -120) << false << 40.0 << 60.0;
    }

    void wheel()
    {
        QFETCH(bool, zoomedFirst);
        QFETCH(int, modifiers);
        QFETCH(QPointF, angleDelta);
        QFETCH(bool, handled);
        QFETCH(double, min);
        QFETCH(double, max);
        ZoomModel model(fixed({0, 100, 1, 0, 100, {}}));
        model.setArea(0, 100);
        if (zoomedFirst)
            model.set(40, 60);
        QCOMPARE(model.wheel(Qt::KeyboardModifiers(modifiers), angleDelta, 50), handled);
        QVERIFY(std::abs(model.viewMin() - min) < 1e-9);
        QVERIFY(std::abs(model.viewMax() - max) < 1e-9);
    }

    void touchPansOnlyMostlySidewaysAndZoomed_data()
    {
        QTest::addColumn<bool>("zoomedFirst");
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<bool>("pans");
        QTest::newRow("sideways, zoomed") << true << QPointF(-20, 3) << true;
        QTest::newRow("sideways, unzoomed") << false << QPointF(-20, 3) << false;
        QTest::newRow("mostly down, zoomed") << true << QPointF(-6, 20) << false;
    }

    void touchPansOnlyMostlySidewaysAndZoomed()
    {
        QFETCH(bool, zoomedFirst);
        QFETCH(QPointF, move);
        QFETCH(bool, pans);
        ZoomModel model(fixed({0, 100, 1, 0, 100, {}}));
        model.setArea(0, 100);
        if (zoomedFirst)
            model.set(40, 60);
        const double before = model.viewMin();
        int started = 0;
        // The callback counts how many gestures actually start.
        TouchGesture touch(model, [&started] { ++started; });
        QVERIFY(!touch.update({QPointF(50, 50)}));
        // 3 px is under the 8 px threshold, so the gesture is not yet decided.
        QVERIFY(!touch.update({QPointF(53, 50)})); // under 8 px: undecided
        // A 20 px sideways move starts a pan only when the view is zoomed; a mostly vertical move
        // never does.
        QCOMPARE(touch.update({QPointF(50, 50) + move}), pans);
        QCOMPARE(started, pans ? 1 : 0);
        // The view follows the finger: 20 px of 100 is a fifth of the span.
        QCOMPARE(model.viewMin(), pans ? before + 4 : before);
        // An empty point list means every finger has lifted, and the gesture returns to Idle.
        touch.update({});
        QCOMPARE(touch.kind(), TouchGesture::Kind::Idle);
    }

    void pinchKeepsTheValueUnderTheFingers()
    {
        ZoomModel model(fixed({0, 100, 1, 0, 100, {}}));
        model.setArea(0, 100);
        int started = 0;
        TouchGesture touch(model, [&started] { ++started; });
        touch.update({QPointF(40, 10)});
        // The fingers at 40 and 60 px have the value 50 under their midpoint in the full 0..100
        // view.
        QVERIFY(touch.update({QPointF(40, 10), QPointF(60, 10)})); // value 50 under the middle
        // The distance grows from 20 px to 40 px, so the span halves to 50, and value 50 stays at
        // the 50 px midpoint, which gives min 25.
        QVERIFY(touch.update({QPointF(30, 10), QPointF(70, 10)})); // twice as far apart
        QCOMPARE(model.span(), 50.0);
        QCOMPARE(model.viewMin(), 25.0);
        QCOMPARE(started, 1);
        // One finger lifts: the other pans the zoomed view.
        QVERIFY(touch.update({QPointF(70, 10)}));
        QVERIFY(touch.update({QPointF(50, 10)}));
        QCOMPARE(model.viewMin(), 35.0);
        QCOMPARE(touch.kind(), TouchGesture::Kind::Pan);
    }
};

QTEST_MAIN(TestZoomModel)
#include "tst_zoommodel.moc"
