// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Zoom and pan of the file chart above it: a track under the plot area with the
// visible range as its thumb (while zoomed), then zoom out, the zoom slider, zoom in,
// the range label and the way back to the whole range.
ColumnLayout {
    id: bar

    // The chart's ZoomModel (FileChartView.zoom).
    required property var zoom
    property string rangeLabel
    property string resetLabel

    spacing: 6

    // The track's room is kept while unzoomed, so that the buttons under it stay
    // under the pointer when a zoom shows it.
    Item {
        Layout.leftMargin: bar.zoom.areaLeft
        Layout.preferredWidth: bar.zoom.areaWidth
        Layout.preferredHeight: 14

        Rectangle {
            id: track

            objectName: "zoomTrack"
            anchors.fill: parent
            visible: bar.zoom.zoomed
            radius: height / 2
            color: Theme.surface2
            border.color: Theme.border

            // A press elsewhere on the track centres the view at that point of the whole range.
            MouseArea {
                anchors.fill: parent
                onPressed: mouse => bar.zoom.centerAt(bar.zoom.lo + mouse.x / track.width * bar.zoom.full)
            }

            Rectangle {
                id: thumb

                // Read by the accessibility layer as the scroll bar's value.
                readonly property int value: Math.round(bar.zoom.offset * 100)
                readonly property int minimumValue: 0
                readonly property int maximumValue: 100

                objectName: "zoomThumb"
                x: bar.zoom.offset * track.width
                width: Math.max(height, bar.zoom.span / bar.zoom.full * track.width)
                height: track.height
                radius: height / 2
                color: dragArea.pressed || activeFocus ? Theme.accent : Theme.textMuted
                border.width: activeFocus ? 2 : 0
                border.color: Theme.text
                activeFocusOnTab: true
                Accessible.role: Accessible.ScrollBar
                Accessible.name: I18n.t("chart.pan")

                Keys.onPressed: event => {
                    const span = bar.zoom.span
                    const moves = {
                        [Qt.Key_Left]: -span / 10,
                        [Qt.Key_Right]: span / 10,
                        [Qt.Key_PageUp]: -0.9 * span,
                        [Qt.Key_PageDown]: 0.9 * span,
                        [Qt.Key_Home]: -bar.zoom.full,
                        [Qt.Key_End]: bar.zoom.full
                    }
                    if (moves[event.key] === undefined)
                        return
                    bar.zoom.panBy(moves[event.key])
                    event.accepted = true
                }

                // Dragging moves the view by the pointer's movement over the whole range.
                MouseArea {
                    id: dragArea

                    property real startX
                    property real startMin

                    anchors.fill: parent
                    onPressed: mouse => {
                        thumb.forceActiveFocus()
                        startX = mapToItem(track, mouse.x, 0).x
                        startMin = bar.zoom.viewMin
                    }
                    onPositionChanged: mouse => {
                        const moved = mapToItem(track, mouse.x, 0).x - startX
                        const left = startMin + moved * bar.zoom.full / track.width
                        bar.zoom.set(left, left + bar.zoom.span)
                    }
                }
            }
        }
    }

    RowLayout {
        spacing: 6

        IconButton {
            objectName: "zoomOut"
            iconName: "zoom-out"
            title: I18n.t("chart.zoomOut")
            enabled: bar.zoom.zoomed
            onClicked: bar.zoom.zoomBy(2)
        }

        Slider {
            objectName: "zoomSlider"
            Layout.preferredWidth: 160
            from: 0
            to: 1000
            stepSize: 1
            value: bar.zoom.step
            enabled: bar.zoom.full > bar.zoom.minSpan
            Accessible.name: I18n.t("chart.zoom")
            onMoved: bar.zoom.zoomTo(value)
        }

        IconButton {
            objectName: "zoomIn"
            iconName: "zoom-in"
            title: I18n.t("chart.zoomIn")
            enabled: bar.zoom.canZoomIn
            onClicked: bar.zoom.zoomBy(0.5)
        }

        Label {
            Layout.fillWidth: true
            text: bar.rangeLabel
            color: Theme.textMuted
            font.pixelSize: 13
            elide: Text.ElideRight
        }

        AppButton {
            objectName: "zoomReset"
            visible: bar.zoom.zoomed
            text: bar.resetLabel
            onClicked: bar.zoom.reset()
        }
    }
}
