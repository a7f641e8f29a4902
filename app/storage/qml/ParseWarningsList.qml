// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// The lines a parser could not read: a toggle with their count, opened the first 50
// with their messages and texts. Hidden when there are none.
ColumnLayout {
    id: list

    // [{label, text}] (the file models' warnings).
    property var warnings: []
    property bool open: false
    readonly property int shownCount: open ? Math.min(warnings.length, 50) : 0

    visible: warnings.length > 0
    spacing: 6

    AppButton {
        objectName: "warningsToggle"
        iconName: "warning"
        chevron: true
        text: I18n.t("parse.warnings", { n: list.warnings.length })
        checkable: true
        checked: list.open
        onToggled: list.open = checked
    }

    Repeater {
        model: list.open ? list.warnings.slice(0, 50) : []

        RowLayout {
            required property var modelData

            Layout.fillWidth: true
            spacing: 8

            Text {
                text: modelData.label
                color: Theme.text
                font.pixelSize: 13
            }
            Text {
                Layout.fillWidth: true
                visible: modelData.text !== ""
                text: modelData.text
                color: Theme.textMuted
                font.family: Theme.monoFamily
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
    }
}
