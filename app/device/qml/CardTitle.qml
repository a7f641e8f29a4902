// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick

// A card's heading: its icon beside the first line of the bold title.
Item {
    property alias text: title.text
    property alias icon: mark.name
    property alias iconColor: mark.color

    implicitHeight: Math.max(title.implicitHeight, mark.height)

    Icon {
        id: mark

        y: 1
        size: 20
        color: Theme.accent
    }

    Text {
        id: title

        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        color: Theme.text
        font.pixelSize: 16
        font.bold: true
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
