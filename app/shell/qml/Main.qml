import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window

    title: "Velmora"
    width: 1100
    height: 720
    minimumWidth: 360
    minimumHeight: 480
    visible: true

    Column {
        anchors.centerIn: parent
        spacing: 12

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/velmora/icon.svg"
            sourceSize: Qt.size(96, 96)
        }

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: window.title
            font.pixelSize: 22
        }
    }
}
