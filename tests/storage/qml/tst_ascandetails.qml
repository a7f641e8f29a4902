// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell
import Velmora.Storage
import "../../device/qml/fixtures.js" as Fixtures

// The marks, distances, legend and hints under an A-scan's chart, driven through the chart.
Item {
    id: root

    width: 1100
    height: 700

    Component {
        id: viewComponent

        Column {
            property alias chart: chart
            property alias details: details

            width: 1000

            FileChartView {
                id: chart

                width: parent.width
                kind: "a"
            }
            AScanDetails {
                id: details

                chart: chart
                width: parent.width
            }
        }
    }

    TestCase {
        name: "AScanDetails"
        when: windowShown

        function createView(bytes) {
            const view = createTemporaryObject(viewComponent, root)
            view.chart.bytes = bytes
            return view
        }

        function part(view, name) {
            return findChild(view.details, name)
        }

        // The texts a row shows, in order, Repeater delegates included.
        function texts(row) {
            const out = []
            for (let i = 0; i < row.children.length; ++i) {
                const child = row.children[i]
                if (child.visible && child.text !== undefined && child.text !== "")
                    out.push(child.text)
            }
            return out
        }

        function initTestCase() {
            I18n.setLocale("en")
        }

        function test_marksAndDistances() {
            const view = createView(Fixtures.threeEchoes())
            const chart = view.chart
            verify(part(view, "ascanSelectHint").visible)
            verify(!part(view, "ascanMarks").visible)
            verify(!part(view, "ascanDistances").visible)

            verify(chart.markHalfWave(2))
            verify(chart.markHalfWave(1))
            verify(!part(view, "ascanSelectHint").visible)
            compare(texts(part(view, "ascanMarks")), ["Marked:", "Clear all"])
            compare(part(view, "ascanMark1").modelData.text, "4.00 mm · 50 dB")
            compare(texts(part(view, "ascanDistances")), ["Distance:", "1→2: 2.10 mm"])

            verify(chart.markHalfWave(3))
            compare(texts(part(view, "ascanDistances")),
                    ["Distance:", "1→2: 2.10 mm", "2→3: 1.90 mm", "1→3: 4.00 mm"])

            // Mark 2's own button unmarks it; the others are numbered anew.
            waitForItemPolished(part(view, "ascanMarks"))
            mouseClick(findChild(part(view, "ascanMark2"), "ascanUnmark"))
            compare(chart.marks.map(m => m.number + ":" + m.depth), ["1:4", "2:8"])
            compare(texts(part(view, "ascanDistances")), ["Distance:", "1→2: 4.00 mm"])

            chart.unmark(2)
            verify(!part(view, "ascanDistances").visible)
            verify(part(view, "ascanMarks").visible)
            mouseClick(part(view, "ascanClearMarks"))
            compare(chart.marks.length, 0)
            verify(part(view, "ascanSelectHint").visible)
            verify(!part(view, "ascanMarks").visible)
        }

        function test_legend_data() {
            return [
                { tag: "5930 m/s, three echoes", bytes: Fixtures.threeEchoes(),
                  echoes: ["Echo 1", "Echo 2", "Echo 3"], colours: ["#e8590c", "#9c36b5", "#1971c2"] },
                { tag: "no velocity, plain peak and echo 2 twice",
                  bytes: Fixtures.ascanFile(0, 0, 20, [[300, 40, 0], [500, 40, 2], [700, 30, 2]]),
                  echoes: ["Echo 2"], colours: ["#9c36b5"] }
            ]
        }

        function test_legend(data) {
            const view = createView(data.bytes)
            compare(texts(part(view, "ascanLegend")),
                    ["Signal", "Thickness", "Threshold"].concat(data.echoes)
                        .concat(["Half-wave ≈ 0.30 mm (probe frequency assumed 5 MHz)"]))
            compare(view.chart.echoLegend.map(e => e.text), data.echoes)
            compare(view.chart.echoLegend.map(e => e.color.toString()), data.colours)
        }

        function test_touchTexts() {
            const view = createView(Fixtures.threeEchoes())
            compare(part(view, "ascanSelectHint").text,
                    "Click a half-wave to mark it; with two or more marked, the distance between them is shown.")
            compare(part(view, "ascanZoomHint").text, I18n.t("ascan.hint"))
            view.chart.touch = true
            compare(part(view, "ascanSelectHint").text,
                    "Tap a half-wave to mark it; with two or more marked, the distance between them is shown.")
            compare(part(view, "ascanZoomHint").text, "Zoom: two fingers or the slider; pan: drag the chart.")
        }
    }
}
