import QtQuick
import QtQuick.Controls.impl as Impl

// One icon of the program's line set (app/assets/icons), tinted with `color`.
Item {
    id: icon

    property string name
    property int size: 16
    property color color: Theme.text

    implicitWidth: size
    implicitHeight: size

    Impl.IconImage {
        anchors.fill: parent
        source: icon.name ? "qrc:/velmora/icons/" + icon.name + ".svg" : ""
        sourceSize: Qt.size(icon.size, icon.size)
        color: icon.color
    }
}
