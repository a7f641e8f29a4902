import Velmora.Shell
import QtQuick

// Holds the place of a view that is not there yet: a plain card with its title.
Rectangle {
    property string title

    implicitWidth: 320
    implicitHeight: 160
    color: Theme.surface
    border.color: Theme.border
    radius: Theme.radius

    Text {
        anchors.fill: parent
        anchors.margins: 16
        text: parent.title
        color: Theme.textMuted
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
}
