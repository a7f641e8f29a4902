// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls

// A link in the About box: accent text with an icon, opened by click, Return or Enter.
AbstractButton {
    id: link

    property string iconName: "external-link"

    signal activated()

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 2
    onClicked: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Accessible.role: Accessible.Link
    Accessible.name: text

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        radius: 4
        color: "transparent"
        border.width: link.visualFocus ? 2 : 0
        border.color: Theme.accent
    }

    contentItem: Row {
        spacing: 4

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: link.text
            color: Theme.accent
            font.pixelSize: 12
            font.underline: link.hovered
        }

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: link.iconName
            size: 12
            color: Theme.accent
        }
    }
}
