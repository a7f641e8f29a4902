// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// What stands under an A-scan's chart and its ZoomBar: the marked half-waves with the
// distances between them (or how to mark them), the legend and the zoom hint.
ColumnLayout {
    id: details

    // The A-scan's FileChartView.
    required property var chart
    readonly property var marks: chart.marks
    readonly property var distances: chart.distances

    spacing: 8

    component Line: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Theme.textMuted
    }

    component LegendEntry: RowLayout {
        property alias text: label.text
        default property alias sample: sampleBox.data

        spacing: 6

        Item {
            id: sampleBox

            implicitWidth: 18
            implicitHeight: 12
        }
        Text {
            id: label

            font.pixelSize: 12
            color: Theme.textMuted
        }
    }

    Line {
        objectName: "ascanSelectHint"
        visible: details.marks.length === 0
        text: I18n.t(details.chart.touch ? "ascan.selectHint.touch" : "ascan.selectHint")
    }

    Flow {
        objectName: "ascanMarks"
        Layout.fillWidth: true
        visible: details.marks.length > 0
        spacing: 6

        Text {
            height: 28
            verticalAlignment: Text.AlignVCenter
            text: I18n.t("ascan.selected") + ":"
            font.pixelSize: 13
            color: Theme.text
        }
        Repeater {
            model: details.marks

            Rectangle {
                id: chip

                required property var modelData

                objectName: "ascanMark" + modelData.number
                width: chipRow.implicitWidth + 10
                height: 28
                radius: height / 2
                color: Theme.surface2
                border.color: Theme.border

                RowLayout {
                    id: chipRow

                    anchors.verticalCenter: parent.verticalCenter
                    x: 4
                    spacing: 6

                    Rectangle {
                        implicitWidth: 20
                        implicitHeight: 20
                        radius: 10
                        color: Theme.text

                        Text {
                            anchors.centerIn: parent
                            text: chip.modelData.number
                            font.pixelSize: 11
                            color: Theme.surface
                        }
                    }
                    Text {
                        text: chip.modelData.text
                        font.pixelSize: 13
                        color: Theme.text
                    }
                    IconButton {
                        objectName: "ascanUnmark"
                        implicitWidth: 20
                        implicitHeight: 20
                        iconName: "close"
                        iconSize: 12
                        title: I18n.t("ascan.unselect")
                        onClicked: details.chart.unmark(chip.modelData.number)
                    }
                }
            }
        }
        AppButton {
            objectName: "ascanClearMarks"
            height: 28
            text: I18n.t("ascan.clear")
            onClicked: details.chart.clearMarks()
        }
    }

    Flow {
        objectName: "ascanDistances"
        Layout.fillWidth: true
        visible: details.distances.length > 0
        spacing: 14

        Text {
            text: I18n.t("ascan.distance") + ":"
            font.pixelSize: 13
            color: Theme.text
        }
        Repeater {
            model: details.distances

            Text {
                required property var modelData

                text: modelData.text
                font.pixelSize: 13
                font.bold: true
                color: Theme.text
                Accessible.role: Accessible.StaticText
                Accessible.name: I18n.t("ascan.distance") + ": " + text
            }
        }
    }

    Flow {
        objectName: "ascanLegend"
        Layout.fillWidth: true
        spacing: 14

        LegendEntry {
            text: I18n.t("ascan.signal")

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 2
                color: Theme.accent
            }
        }
        LegendEntry {
            text: I18n.t("ascan.thickness")

            Text {
                anchors.centerIn: parent
                text: "▼"
                font.pixelSize: 11
                color: Theme.ok
            }
        }
        LegendEntry {
            text: I18n.t("ascan.threshold")

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Repeater {
                    model: 3

                    Rectangle {
                        width: 4
                        height: 1
                        color: Theme.danger
                    }
                }
            }
        }
        Repeater {
            model: details.chart.echoLegend

            LegendEntry {
                id: echoEntry

                required property var modelData

                text: modelData.text

                // The chart's echo bracket: a line with a tick at each end.
                Item {
                    anchors.fill: parent

                    Repeater {
                        model: [{ x: 0, y: 3, w: 18, h: 2 }, { x: 0, y: 0, w: 2, h: 8 }, { x: 16, y: 0, w: 2, h: 8 }]

                        Rectangle {
                            required property var modelData

                            x: modelData.x
                            y: modelData.y + 2
                            width: modelData.w
                            height: modelData.h
                            color: echoEntry.modelData.color
                        }
                    }
                }
            }
        }
        Text {
            objectName: "ascanHalfWave"
            text: details.chart.halfWaveText
            font.pixelSize: 12
            color: Theme.textMuted
        }
    }

    Line {
        objectName: "ascanZoomHint"
        text: details.chart.hint
        font.pixelSize: 12
    }
}
