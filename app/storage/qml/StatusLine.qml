// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// A line at the top of the workspace: a failure (danger) or a success, with an
// optional action button (`actionText`) and a close button; hidden while empty.
Rectangle {
    id: line

    property string text
    property bool danger: false
    property color ink: danger ? Theme.danger : Theme.ok
    property string iconName: danger ? "warning" : "check"
    property string actionText

    signal closed()
    signal action()

    visible: text !== ""
    implicitHeight: row.implicitHeight + 12
    radius: Theme.radius
    color: danger ? Theme.dangerSoft : Theme.surface2
    border.color: ink
    Accessible.role: danger ? Accessible.AlertMessage : Accessible.StatusBar
    Accessible.name: text

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        spacing: 8

        Icon {
            name: line.iconName
            color: line.ink
        }
        Text {
            objectName: "lineText"
            Layout.fillWidth: true
            text: line.text
            color: line.danger ? Theme.danger : Theme.text
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "actionButton"
            visible: line.actionText !== ""
            iconName: "folder-open"
            text: line.actionText
            onClicked: line.action()
        }
        IconButton {
            objectName: "closeButton"
            iconName: "close"
            iconColor: line.ink
            title: I18n.t("common.close")
            onClicked: line.closed()
        }
    }
}
