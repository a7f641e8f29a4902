// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One labelled text field of the report dialog with its message underneath,
// which marks the field while it is not empty.
ColumnLayout {
    id: field

    property string label
    property alias text: input.text
    property string problem
    property alias input: input
    property int inputHints: Qt.ImhNone

    spacing: 4

    Text {
        Layout.fillWidth: true
        text: field.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 13
        color: Theme.textMuted
    }

    TextField {
        id: input

        objectName: field.objectName + "Input"
        Layout.fillWidth: true
        selectByMouse: true
        inputMethodHints: field.inputHints
        color: Theme.text
        selectionColor: Theme.accent
        selectedTextColor: Theme.accentContrast
        Accessible.name: field.label
        Accessible.description: field.problem

        background: Rectangle {
            implicitHeight: 34
            radius: Theme.radius - 2
            color: Theme.bg
            border.width: input.activeFocus || field.problem !== "" ? 2 : 1
            border.color: field.problem !== "" ? Theme.danger : input.activeFocus ? Theme.accent : Theme.border
        }
    }

    Text {
        objectName: field.objectName + "Problem"
        Layout.fillWidth: true
        visible: text !== ""
        text: field.problem
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.danger
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
