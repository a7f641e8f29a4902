// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick

// A failure's text on the danger background, announced as an alert; hidden while empty.
Rectangle {
    id: alert

    property string text

    visible: text !== ""
    implicitHeight: message.implicitHeight + 16
    radius: Theme.radius
    color: Theme.dangerSoft
    border.color: Theme.danger
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Text {
        id: message

        x: 12
        y: 8
        width: parent.width - 24
        text: alert.text
        color: Theme.danger
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
}
