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

    // The connection to the gauge (ConnectionManager).
    property QtObject connection: null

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

        Label {
            objectName: "connectionLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            text: window.connection && window.connection.connected ? window.connection.label : ""
        }
    }
}
