// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.impl as Impl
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

    Impl.IconImage {
        anchors.fill: parent
        source: icon.name ? "qrc:/velmora/icons/" + icon.name + ".svg" : ""
        sourceSize: Qt.size(icon.implicitWidth, icon.size)
        color: icon.color
    }
}
