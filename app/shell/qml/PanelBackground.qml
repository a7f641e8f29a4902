// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick

// The card behind menus, popups and dialogs: the surface colour, a border and a
// soft shadow of a few widening translucent layers.
Item {
    Repeater {
        model: 3

        Rectangle {
            required property int index

            anchors.fill: parent
            anchors.margins: -(index + 1) * 2
            anchors.topMargin: -(index + 1) * 2 + 3
            anchors.bottomMargin: -(index + 1) * 2 - 3
            radius: Theme.radius + (index + 1) * 2
            color: Qt.rgba(0, 0, 0, (Theme.dark ? 0.16 : 0.06) - index * 0.015)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.border
    }
}
