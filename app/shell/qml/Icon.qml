// SPDX-License-Identifier: MIT
import QtQuick
import Velmora.Shell

// One icon of the program's line set (app/assets/icons), tinted with `color`.
Item {
    id: icon

    property string name
    property int size: 16 // height
    property real aspect: 1 // width / height; the logo is 3
    property color color: Theme.text

    implicitWidth: Math.round(size * aspect)
    implicitHeight: size

    TintedIcon {
        anchors.centerIn: parent
        width: icon.implicitWidth
        height: icon.implicitHeight
        name: icon.name
        color: icon.color
    }
}
