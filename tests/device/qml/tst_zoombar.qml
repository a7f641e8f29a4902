// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Layouts
import QtTest
import Velmora.Device
import Velmora.Shell
import "fixtures.js" as Fixtures

// The ZoomBar under a file chart: the track and thumb, its keys, the buttons and the slider.
Item {
    id: root

    width: 1100
    height: 600

    Component {
        id: viewComponent

        ColumnLayout {
            property alias chart: chart
            property alias bar: bar

            width: 1000
            spacing: 4

            FileChartView {
                id: chart

                Layout.fillWidth: true
                kind: "a"
            }

            ZoomBar {
                id: bar

                Layout.fillWidth: true
                zoom: chart.zoom
                rangeLabel: chart.rangeLabel
                resetLabel: chart.resetLabel
            }
        }
    }

    TestCase {
        name: "ZoomBar"
        when: windowShown

        function createView(kind, bytes) {
            const view = createTemporaryObject(viewComponent, root)
            view.chart.kind = kind
            view.chart.bytes = bytes
            return view
        }

        function part(view, name) {
            const found = findChild(view.bar, name)
            verify(found, name)
            return found
        }

        function initTestCase() {
            I18n.setLocale("en")
        }

        // The track's room is kept: a second click where zoom-in was zooms in again.
        function test_zoomInStaysUnderThePointer() {
            const view = createView("b", Fixtures.bscanFile(Array(400).fill("10.00")))
            const zoom = view.chart.zoom
            const zoomIn = part(view, "zoomIn")
            waitForRendering(view)
            const centre = zoomIn.mapToItem(root, zoomIn.width / 2, zoomIn.height / 2)
            mouseClick(root, centre.x, centre.y)
            tryVerify(() => part(view, "zoomTrack").visible && part(view, "zoomReset").visible)
            waitForRendering(view)
            const span = zoom.span
            compare(zoomIn.mapToItem(root, zoomIn.width / 2, zoomIn.height / 2), centre)
            mouseClick(root, centre.x, centre.y)
            fuzzyCompare(zoom.span, span / 2, 1e-9)
        }

        function test_trackFollowsTheView() {
            const view = createView("a", Fixtures.threeEchoes())
            const zoom = view.chart.zoom
            const track = part(view, "zoomTrack")
            const thumb = part(view, "zoomThumb")
            verify(!track.visible)
            verify(!part(view, "zoomReset").visible)
            verify(!part(view, "zoomOut").enabled)

            mouseClick(part(view, "zoomIn"))
            fuzzyCompare(zoom.span, 8.9365 / 2, 1e-9)
            tryVerify(() => track.visible && track.width > 0)
            // Under the plot area, the thumb spanning the visible part.
            compare(track.mapToItem(view.chart, 0, 0).x, zoom.areaLeft)
            compare(track.width, zoom.areaWidth)
            fuzzyCompare(thumb.x, zoom.offset * track.width, 1e-6)
            fuzzyCompare(thumb.width, track.width / 2, 1e-6)
            compare(thumb.Accessible.name, "Visible range position")
            compare(thumb.value, 25)

            // Dragging the thumb by a tenth of the track moves the view a tenth of the range.
            const from = zoom.viewMin
            const grip = thumb.x + thumb.width / 2
            mousePress(track, grip, track.height / 2)
            mouseMove(track, grip + track.width / 20, track.height / 2)
            mouseMove(track, grip + track.width / 10, track.height / 2)
            mouseRelease(track, grip + track.width / 10, track.height / 2)
            fuzzyCompare(zoom.viewMin, from + 8.9365 / 10, 0.01)
            // A press on the track centres the view at that point of the whole range.
            mouseClick(track, track.width * 0.1, track.height / 2)
            fuzzyCompare(zoom.viewMin, 0, 1e-9)
            mouseClick(track, track.width * 0.9, track.height / 2)
            fuzzyCompare(zoom.viewMax, 8.9365, 1e-9)

            mouseClick(part(view, "zoomOut"))
            verify(!zoom.zoomed)
            verify(!track.visible)
        }

        function test_keysOnTheThumb() {
            const view = createView("a", Fixtures.threeEchoes())
            const zoom = view.chart.zoom
            zoom.set(2, 4)
            const thumb = part(view, "zoomThumb")
            thumb.forceActiveFocus()
            const span = zoom.span
            const steps = [
                [Qt.Key_Right, 2 + span / 10],
                [Qt.Key_Left, 2],
                [Qt.Key_PageDown, 2 + 0.9 * span],
                [Qt.Key_PageUp, 2],
                [Qt.Key_End, 8.9365 - span],
                [Qt.Key_Home, 0]
            ]
            for (const [key, left] of steps) {
                keyClick(key)
                fuzzyCompare(zoom.viewMin, left, 1e-9)
                fuzzyCompare(zoom.span, span, 1e-9)
            }
        }

        function test_sliderAndReset() {
            const view = createView("b", Fixtures.bscanFile(Array(40).fill("10.00")))
            const zoom = view.chart.zoom
            const slider = part(view, "zoomSlider")
            verify(slider.enabled)
            compare(slider.value, 0)
            zoom.zoomTo(500)
            compare(slider.value, 500)
            // Whole bars only: the snapped span is near the geometric mean of 40 and 5.
            fuzzyCompare(zoom.span, Math.sqrt(40 * 5), 0.5)
            compare(view.bar.rangeLabel, view.chart.rangeLabel)
            const reset = part(view, "zoomReset")
            verify(reset.visible)
            compare(reset.text, "Whole scan")
            mouseClick(reset)
            verify(!zoom.zoomed)
            compare(slider.value, 0)
        }

        function test_threeMeasurementsCannotZoom() {
            const view = createView("b", Fixtures.bscanFile(["10.00", "9.00", "8.00"]))
            verify(!part(view, "zoomSlider").enabled)
            verify(!part(view, "zoomIn").enabled)
            verify(!part(view, "zoomOut").enabled)
            compare(view.chart.rangeLabel, "No. 1–3 of 3")
        }
    }
}
