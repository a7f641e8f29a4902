// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls

// A square button showing one icon, named by its tooltip; the icon turns while
// `spinning`.
AbstractButton {
    id: button

    property string iconName
    property int iconSize: 16
    property color iconColor: Theme.text
    property string title
    property bool spinning: false
    property bool highlighted: false

    implicitWidth: 28
    implicitHeight: 28
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    ToolTip.text: title
    ToolTip.delay: 600
    ToolTip.visible: hovered && title !== ""
    // Enter activates a focused button as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Item {
        Icon {
            id: glyph
            anchors.centerIn: parent
            name: button.iconName
            size: button.iconSize
            color: button.enabled || button.spinning ? button.iconColor : Theme.textMuted
            RotationAnimator on rotation {
                running: button.spinning
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                onRunningChanged: if (!running) glyph.rotation = 0
            }
        }
    }

    background: Rectangle {
        radius: 6
        color: (button.hovered || button.down || button.highlighted) && button.enabled ? Theme.surface2 : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.accent
    }
}
