// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Device
import QtQuick
import QtQuick.Layouts

// The connected gauge's details, label and value per row, with a refresh on
// protocol v2; drawn as a card unless `framed` is off (inside the badge's popup).
Rectangle {
    id: panel

    property bool framed: true
    readonly property int pad: framed ? 12 : 0

    visible: DeviceSummary.rows.length > 0
    implicitWidth: column.implicitWidth + 2 * pad
    implicitHeight: column.implicitHeight + 2 * pad
    radius: Theme.radius
    color: framed ? Theme.surface : "transparent"
    border.width: framed ? 1 : 0
    border.color: Theme.border

    ColumnLayout {
        id: column

        x: panel.pad
        y: panel.pad
        width: panel.width - 2 * panel.pad
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Icon {
                name: "handheld"
                color: Theme.textMuted
            }
            Text {
                Layout.fillWidth: true
                text: I18n.t("service.device")
                color: Theme.text
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IconButton {
                objectName: "refreshInfo"
                visible: DeviceSummary.canRefresh
                iconName: "refresh"
                title: I18n.t("common.refresh")
                onClicked: DeviceSummary.refresh()
            }
        }

        // Labels in the first column, values in the second.
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 14
            rowSpacing: 6

            Repeater {
                model: DeviceSummary.rows.reduce((cells, row) => cells.concat([row.label, row.value]), [])

                Text {
                    required property string modelData
                    required property int index
                    readonly property bool isValue: index % 2 === 1

                    objectName: isValue ? "rowValue" : "rowLabel"
                    Layout.fillWidth: isValue
                    Layout.alignment: Qt.AlignTop
                    text: modelData
                    color: isValue ? Theme.text : Theme.textMuted
                    font.pixelSize: 13
                    wrapMode: isValue ? Text.Wrap : Text.NoWrap
                    // A screen reader hears each row once, as "label: value".
                    Accessible.role: Accessible.StaticText
                    Accessible.name: isValue ? DeviceSummary.rows[(index - 1) / 2].label + ": " + modelData : modelData
                    Accessible.ignored: !isValue
                }
            }
        }
    }
}
