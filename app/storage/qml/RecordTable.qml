// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Storage
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The points file's records: a heading row and a body that scrolls by itself. Only
// the rows in view and ten above and below exist, each 30 px high at its place.
// Narrower than its columns, the table scrolls sideways.
FileCard {
    id: card

    required property PointsTable table
    property bool writable: false
    property real bodyHeight: 400
    readonly property int rowHeight: 30
    // Until the body has a size it counts as 400 px high.
    readonly property real measured: body.height > 0 ? body.height : 400
    // The rows that exist, first up to but not including last, computed in one step
    // so that no intermediate pair ever asks for the rows in between.
    readonly property var window: ({
        first: Math.max(0, Math.floor(body.contentY / rowHeight) - 10),
        last: Math.min(table.count, Math.ceil((body.contentY + measured) / rowHeight) + 10)
    })
    readonly property int firstRow: window.first
    readonly property int lastRow: window.last
    readonly property alias built: rows.count
    // Number, date, time, thickness, velocity, mode; the probe takes the rest.
    readonly property var widths: [56, 88, 72, 80, 88, 56]
    readonly property real probeMinimum: 90
    readonly property real minimumWidth: widths.reduce((sum, width) => sum + width, 0) + probeMinimum
                                         + 8 * widths.length + (writable ? 36 : 0) + 12

    signal deleteRequested(int row)

    Flickable {
        id: sideways

        objectName: "recordTableScroll"
        Layout.fillWidth: true
        Layout.preferredHeight: grid.implicitHeight + (interactive ? 12 : 0)
        contentWidth: grid.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        clip: true
        ScrollBar.horizontal: ScrollBar {
            policy: sideways.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: grid

            width: Math.max(sideways.width, card.minimumWidth)
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                Layout.rightMargin: 12
                spacing: 8

                Repeater {
                    model: ["metr.col.n", "metr.col.date", "metr.col.time", "metr.col.thickness", "metr.col.speed",
                            "metr.col.mode", "metr.col.probe"]

                    Text {
                        required property string modelData
                        required property int index

                        Layout.preferredWidth: card.widths[index] || -1
                        Layout.fillWidth: index === card.widths.length
                        text: I18n.t(modelData)
                        color: Theme.textMuted
                        font.pixelSize: 13
                        font.bold: true
                        elide: Text.ElideRight
                    }
                }
                Item {
                    visible: card.writable
                    implicitWidth: 28
                }
            }

            Flickable {
                id: body

                objectName: "recordBody"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(card.bodyHeight, contentHeight)
                contentHeight: card.table.count * card.rowHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Repeater {
                    id: rows

                    model: Math.max(0, card.window.last - card.window.first)

                    RowLayout {
                        id: record

                        required property int index
                        readonly property int row: card.window.first + index
                        readonly property var cells: (I18n.locale, card.table.row(row))

                        objectName: "record-" + row
                        y: row * card.rowHeight
                        width: body.width - 12
                        height: card.rowHeight
                        spacing: 8

                        Cell {
                            text: record.cells.number
                            column: 0
                        }
                        Cell {
                            text: record.cells.date
                            column: 1
                        }
                        Cell {
                            text: record.cells.time
                            column: 2
                        }
                        Cell {
                            objectName: "thickness"
                            text: record.cells.thickness
                            column: 3
                            color: record.cells.zero ? Theme.warn : Theme.text
                        }
                        Cell {
                            text: record.cells.speed
                            column: 4
                        }
                        Cell {
                            text: record.cells.mode
                            column: 5
                        }
                        Cell {
                            text: record.cells.probe
                            column: 6
                            ToolTip.visible: probeHover.hovered
                            ToolTip.delay: 500
                            ToolTip.text: record.cells.probeNote

                            HoverHandler {
                                id: probeHover
                            }
                        }
                        IconButton {
                            objectName: "deleteRecord"
                            visible: card.writable
                            enabled: !Storage.busy
                            iconName: "trash"
                            iconColor: Theme.danger
                            title: I18n.t("metr.deleteRecord")
                            onClicked: card.deleteRequested(record.row)
                        }
                    }
                }
            }
        }
    }

    component Cell: Text {
        property int column

        Layout.preferredWidth: card.widths[column] || -1
        Layout.fillWidth: column === card.widths.length
        color: Theme.text
        font.pixelSize: 13
        elide: Text.ElideRight
    }
}
