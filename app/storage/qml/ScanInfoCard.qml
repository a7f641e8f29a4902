// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A scan's information: an optional main entry shown large, a row of primary
// entries and a smaller row of secondary ones ({label, value, title}).
FileCard {
    id: card

    property var main: null
    property var primary: []
    property var secondary: []

    Column {
        visible: !!card.main && !!card.main.label
        spacing: 2

        Text {
            text: card.main?.label ?? ""
            color: Theme.textMuted
            font.pixelSize: 13
        }
        Text {
            objectName: "mainValue"
            text: card.main?.value ?? ""
            color: Theme.text
            font.pixelSize: 28
            font.bold: true
        }
    }

    EntryRow {
        entries: card.primary
        pixelSize: 15
    }
    EntryRow {
        entries: card.secondary
        pixelSize: 13
    }

    component EntryRow: Flow {
        id: row

        property var entries: []
        property int pixelSize

        Layout.fillWidth: true
        spacing: 20

        Repeater {
            model: row.entries

            Text {
                required property var modelData

                text: modelData.label + " " + modelData.value
                color: Theme.text
                font.pixelSize: row.pixelSize
                ToolTip.visible: !!modelData.title && hover.hovered
                ToolTip.delay: 500
                ToolTip.text: modelData.title || ""

                HoverHandler {
                    id: hover
                }
            }
        }
    }
}
