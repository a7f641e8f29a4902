// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell
import "fixtures.js" as Fixtures

// The live chart: the tolerance band behind the readings, dots, and a gap at a lift-off.
Item {
    id: root

    width: 800
    height: 400

    Component {
        id: chartComponent

        LiveChartView {
            width: 614
        }
    }

    TestCase {
        name: "LiveChartView"
        when: windowShown

        // The plot spans 50 to 600 px: the value axis is 50 px wide, 14 px stay on the right.
        function columnOf(index, count) {
            return Math.min(599, Math.round(50 + index / (count - 1) * 550))
        }

        function blend(colour, opacity) {
            const s = Theme.surface
            return Qt.rgba(s.r + (colour.r - s.r) * opacity, s.g + (colour.g - s.g) * opacity,
                           s.b + (colour.b - s.b) * opacity, 1)
        }

        function test_bandDotsAndGaps() {
            const chart = createTemporaryObject(chartComponent, root, {
                history: [1000, null, 1040, 1020, 1030, 1010],
                toleranceEnabled: true,
                toleranceMin: 1010,
                toleranceMax: 1030,
                dark: Theme.dark
            })
            verify(chart.shown)
            compare(chart.height, 220)
            waitForRendering(chart)
            let image = grabImage(chart)
            const band = blend(Theme.ok, 0.14)
            // Beside the first reading, before the lift-off: the band covers a middle strip.
            const bandRows = Fixtures.rowsIn(image, columnOf(0, 6) + 3, band, 12)
            verify(bandRows.length > 40, bandRows.length)
            verify(bandRows[0] > 30 && bandRows[bandRows.length - 1] < 190)
            // A dot at every reading, nothing across the lift-off.
            for (const i of [0, 2, 3, 4, 5])
                verify(Fixtures.rowsIn(image, columnOf(i, 6), Theme.accent).length > 0, i)
            compare(Fixtures.rowsIn(image, columnOf(1, 6), Theme.accent).length, 0)
            const between = Math.round((columnOf(3, 6) + columnOf(4, 6)) / 2)
            verify(Fixtures.rowsIn(image, between, Theme.accent).length > 0)

            chart.toleranceEnabled = false
            waitForRendering(chart)
            image = grabImage(chart)
            compare(Fixtures.rowsIn(image, columnOf(0, 6) + 3, band, 12).length, 0)
        }

        function test_oneReadingIsNotDrawn() {
            const chart = createTemporaryObject(chartComponent, root, { history: [1000] })
            verify(!chart.shown)
            chart.history = [1000, 1010]
            verify(chart.shown)
        }
    }
}
