// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The program's push button: plain, primary (accent fill) or danger, with an
// optional icon before the text and a menu chevron after it.
Button {
    id: button

    property string iconName
    property int iconSize: 16
    property bool primary: false
    property bool danger: false
    property bool chevron: false
    readonly property color fill: danger ? Theme.danger : Theme.accent
    readonly property color ink: primary ? Theme.accentContrast : danger ? Theme.danger : Theme.text

    focusPolicy: Qt.StrongFocus
    padding: 6
    leftPadding: text ? 12 : 8
    rightPadding: text || chevron ? 12 : 8
    font.pixelSize: 14
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5
    ToolTip.delay: 600
    ToolTip.visible: hovered && ToolTip.text !== ""
    // Enter activates a focused button as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: RowLayout {
        spacing: 6
        Icon {
            name: button.iconName
            size: button.iconSize
            visible: button.iconName !== ""
            color: button.ink
        }
        Text {
            Layout.fillWidth: true
            text: button.text
            visible: text !== ""
            font: button.font
            color: button.ink
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Icon {
            name: "chevron-down"
            size: 12
            visible: button.chevron
            color: button.ink
        }
    }

    background: Rectangle {
        implicitHeight: 32
        radius: Theme.radius
        color: button.primary ? (button.down ? Qt.darker(button.fill, 1.15) : button.fill)
                              : (button.down ? Theme.border : button.hovered ? Theme.surface2 : Theme.surface)
        border.width: button.visualFocus ? 2 : button.primary ? 0 : 1
        border.color: button.visualFocus ? (button.primary ? Theme.text : Theme.accent)
                                         : button.danger ? Theme.danger : Theme.border
    }
}
