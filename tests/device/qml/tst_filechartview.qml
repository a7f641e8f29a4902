// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell
import "fixtures.js" as Fixtures

// The file chart item over real file bytes: drawing, selection zoom, fit, wheel and marks.
Item {
    id: root

    width: 1100
    height: 500

    Component {
        id: chartComponent

        // A wheel the chart leaves alone reaches the page, here this area.
        MouseArea {
            property alias chart: chart
            property int pageWheels: 0

            width: 1000
            height: chart.height
            onWheel: wheel => ++pageWheels

            FileChartView {
                id: chart

                width: parent.width
            }
        }
    }

    TestCase {
        name: "FileChartView"
        when: windowShown

        function createChart(kind, bytes) {
            const page = createTemporaryObject(chartComponent, root)
            page.chart.kind = kind
            page.chart.bytes = bytes
            return page
        }

        // The chart's pixel column of an x value in the current view.
        function columnOf(chart, value) {
            const zoom = chart.zoom
            return Math.round(zoom.areaLeft + (value - zoom.viewMin) / zoom.span * zoom.areaWidth)
        }

        function blend(colour, opacity) {
            const s = Theme.surface
            return Qt.rgba(s.r + (colour.r - s.r) * opacity, s.g + (colour.g - s.g) * opacity,
                           s.b + (colour.b - s.b) * opacity, 1)
        }

        function cleanup() {
            Settings.setTheme("light")
        }

        function initTestCase() {
            Settings.setTheme("light")
            I18n.setLocale("en")
        }

        function test_rendersEachKind_data() {
            return [
                { tag: "points", kind: "metr", height: 150, bytes: Fixtures.pointsFile(["10.00", "12.00", "10.00", "11.00"]) },
                { tag: "a-scan", kind: "a", height: 360, bytes: Fixtures.threeEchoes() },
                { tag: "b-scan", kind: "b", height: 360, bytes: Fixtures.bscanFile(["10.00", "0", "5.00"]) }
            ]
        }

        function test_rendersEachKind(data) {
            const chart = createChart(data.kind, data.bytes).chart
            verify(chart.shown)
            compare(chart.height, data.height)
            waitForRendering(chart)
            const image = grabImage(chart)
            const h = chart.height
            const topmost = value => Fixtures.rowsIn(image, columnOf(chart, value), Theme.accent)[0]
            if (data.kind === "metr") {
                // 12.00 mm near the top of the fitted range, 10.00 near its bottom.
                verify(topmost(2) < 0.25 * h, topmost(2))
                verify(topmost(1) > 0.6 * h, topmost(1))
            } else if (data.kind === "a") {
                // The 50 dB peak at 4.00 mm on the fixed 0–64 dB scale; no signal at 2 mm.
                verify(topmost(4) > 0.15 * h && topmost(4) < 0.3 * h, topmost(4))
                const flat = topmost(2)
                verify(flat === undefined || flat > 0.8 * h, flat)
            } else {
                // Bars hang from the top to 10.00 and 5.00 of 11.5 mm; none for the 0.
                const bar = blend(Theme.accent, 0.7)
                const at = (value, y) => Fixtures.near(image.pixel(columnOf(chart, value) + 20, y), bar, 30)
                verify(at(1, 0.5 * h))
                verify(at(3, 0.3 * h))
                verify(!at(3, 0.6 * h))
                verify(!at(2, 0.3 * h))
            }
        }

        function test_nothingToDrawIsNotShown() {
            const chart = createChart("metr", Fixtures.pointsFile([])).chart
            verify(!chart.shown)
            compare(chart.height, 0)
            compare(chart.toPng().byteLength, 0)
            chart.bytes = Fixtures.pointsFile(["10.00", "10.50"])
            verify(chart.shown)
            compare(chart.height, 150)
            const png = new Uint8Array(chart.toPng())
            compare(String.fromCharCode(png[1], png[2], png[3]), "PNG")
        }

        function test_dragSelectionZoomsAndDoubleClickFits() {
            const chart = createChart("a", Fixtures.threeEchoes()).chart
            const y = 200
            // 0.1 mm is narrower than six half-waves: 1.779 mm around its centre.
            mousePress(chart, columnOf(chart, 3.0), y)
            mouseMove(chart, columnOf(chart, 3.05), y)
            mouseMove(chart, columnOf(chart, 3.1), y)
            mouseRelease(chart, columnOf(chart, 3.1), y)
            fuzzyCompare(chart.zoom.span, 1.779, 1e-9)
            fuzzyCompare((chart.zoom.viewMin + chart.zoom.viewMax) / 2, 3.05, 0.01)
            verify(chart.zoom.zoomed)
            compare(chart.rangeLabel, chart.zoom.viewMin.toFixed(2) + "–" + chart.zoom.viewMax.toFixed(2) + " mm")
            compare(chart.marks.length, 0)

            mouseDoubleClickSequence(chart, columnOf(chart, 3.5), y)
            verify(!chart.zoom.zoomed)
            compare(chart.zoom.viewMin, 0)
            fuzzyCompare(chart.zoom.viewMax, 8.9365, 1e-9)
            compare(chart.rangeLabel, "0.00–8.94 mm")
        }

        function test_wheel() {
            const page = createChart("a", Fixtures.threeEchoes())
            const chart = page.chart
            const x = columnOf(chart, 2)
            // Plain and Shift wheels on an unzoomed chart scroll the page.
            mouseWheel(chart, x, 200, 0, -120)
            mouseWheel(chart, x, 200, 0, -120, Qt.NoButton, Qt.ShiftModifier)
            compare(page.pageWheels, 2)
            // Ctrl with the wheel turned down zooms out, which changes nothing here.
            mouseWheel(chart, x, 200, 0, -120, Qt.NoButton, Qt.ControlModifier)
            verify(!chart.zoom.zoomed)
            compare(page.pageWheels, 2)
            // Turned up: zoomed in by 0.8 with 2 mm kept under the pointer.
            mouseWheel(chart, x, 200, 0, 120, Qt.NoButton, Qt.ControlModifier)
            fuzzyCompare(chart.zoom.span, 0.8 * 8.9365, 1e-9)
            fuzzyCompare(chart.zoom.viewMin, 2 - 0.8 * 2, 0.02)
            // Zoomed, Shift with the wheel pans the chart instead of the page.
            const before = chart.zoom.viewMin
            mouseWheel(chart, x, 200, 0, -120, Qt.NoButton, Qt.ShiftModifier)
            verify(chart.zoom.viewMin > before)
            compare(page.pageWheels, 2)
        }

        function test_clickMarksHalfWaves() {
            const chart = createChart("a", Fixtures.threeEchoes()).chart
            const y = 250 // below a peak counts as on it
            mouseClick(chart, columnOf(chart, 4.0), y)
            compare(chart.marks.length, 1)
            compare(chart.marks[0].depth, 4)
            compare(chart.marks[0].level, 50)
            mouseClick(chart, columnOf(chart, 4.0), y)
            compare(chart.marks.length, 0)

            // A drag of more than 4 px marks nothing.
            mousePress(chart, columnOf(chart, 4.0), y)
            mouseMove(chart, columnOf(chart, 4.0) + 6, y)
            mouseRelease(chart, columnOf(chart, 4.0) + 6, y)
            compare(chart.marks.length, 0)
            chart.zoom.reset()

            for (const depth of [8.0, 4.0, 6.1])
                mouseClick(chart, columnOf(chart, depth), y)
            compare(chart.marks.map(m => m.number + ":" + m.depth), ["1:4", "2:6.1", "3:8"])
            compare(chart.distances.map(d => d.text), ["1→2: 2.10 mm", "2→3: 1.90 mm", "1→3: 4.00 mm"])

            // A new theme keeps the marks and the view; new data starts over.
            chart.zoom.zoomBy(0.5)
            const view = [chart.zoom.viewMin, chart.zoom.viewMax]
            chart.dark = true
            compare(chart.marks.length, 3)
            compare([chart.zoom.viewMin, chart.zoom.viewMax], view)
            chart.unmark(2)
            compare(chart.distances.map(d => d.text), ["1→2: 4.00 mm"])
            chart.bytes = Fixtures.ascanFile(5930, 0, 20, [[500, 40, 1]])
            compare(chart.marks.length, 0)
            verify(!chart.zoom.zoomed)
        }

        function test_touch() {
            const chart = createChart("a", Fixtures.threeEchoes()).chart
            const touch = touchEvent(chart)
            // A tap shows the echo under the finger and marks it.
            let x = columnOf(chart, 4.0)
            touch.press(0, chart, x, 250).commit()
            compare(chart.tooltip, "4.00 mm · 50 dB Echo 1")
            touch.release(0, chart, x, 250).commit()
            compare(chart.marks.length, 1)

            // Zoomed, a sideways drag pans and hides the tooltip; it marks nothing.
            chart.zoom.zoomBy(0.5)
            const span = chart.zoom.span
            const from = chart.zoom.viewMin
            x = columnOf(chart, 4.0)
            touch.press(0, chart, x, 250).commit()
            verify(chart.tooltip !== "")
            // Touch moves reach the items with the next frame.
            touch.move(0, chart, x + 40, 250).commit()
            tryVerify(() => chart.zoom.viewMin < from)
            fuzzyCompare(chart.zoom.viewMin, from - 40 / chart.zoom.areaWidth * span, 1e-9)
            compare(chart.tooltip, "")
            touch.release(0, chart, x + 40, 250).commit()
            compare(chart.marks.length, 1)

            // Two fingers moving twice as far apart halve the span.
            touch.press(0, chart, 400, 200).press(1, chart, 500, 200).commit()
            touch.move(0, chart, 350, 200).move(1, chart, 550, 200).commit()
            tryVerify(() => chart.zoom.span < span)
            fuzzyCompare(chart.zoom.span, span / 2, 1e-9)
            touch.release(0, chart, 350, 200).release(1, chart, 550, 200).commit()
        }

        function test_hoverShowsTheEchoUnderThePointer() {
            const chart = createChart("a", Fixtures.threeEchoes()).chart
            mouseMove(chart, columnOf(chart, 6.1), 250)
            tryCompare(chart, "tooltip", "6.10 mm · 45 dB Echo 2")
            mouseMove(chart, columnOf(chart, 2), 250)
            compare(chart.tooltip, "")
        }
    }
}
