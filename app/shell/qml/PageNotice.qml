// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick

// A device page's explanation of why it cannot work with this gauge.
Rectangle {
    property alias text: label.text

    implicitHeight: label.implicitHeight + 28
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border

    Icon {
        id: mark

        x: 14
        y: 14
        name: "info"
        size: 18
        color: Theme.warn
    }

    Text {
        id: label

        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 14
        color: Theme.text
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
}
