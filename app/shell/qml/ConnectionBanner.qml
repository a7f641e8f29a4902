import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The alert bar under the header while the connection has an error.
Rectangle {
    id: banner

    // The connection's error record (kind, message, retry); bound to the store (tests set it).
    property var error: Connection.error
    readonly property bool shown: !!error
    readonly property string text: !error ? ""
        : error.kind === "lost" ? I18n.t(error.retry ? "conn.lostBle" : "conn.lost")
        : I18n.t("conn.error", { message: error.message })

    visible: shown
    implicitHeight: shown ? layout.implicitHeight + 16 : 0
    color: Theme.dangerSoft
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12

        Icon {
            name: "warning"
            color: Theme.danger
        }
        Text {
            objectName: "bannerText"
            Layout.fillWidth: true
            text: banner.text
            color: Theme.danger
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Button {
            id: retryButton

            objectName: "retryButton"
            visible: !!banner.error && banner.error.retry === true
            text: I18n.t("conn.retry")
            focusPolicy: Qt.StrongFocus
            font.pixelSize: 13
            padding: 5
            leftPadding: 12
            rightPadding: 12
            onClicked: ConnectionMenu.retryConnection()
            contentItem: Text {
                text: retryButton.text
                font: retryButton.font
                color: Theme.danger
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: Theme.radius
                color: retryButton.down ? Qt.darker(Theme.dangerSoft, 1.1) : retryButton.hovered ? Theme.surface : "transparent"
                border.color: Theme.danger
                border.width: retryButton.visualFocus ? 2 : 1
            }
        }
        AbstractButton {
            id: closeButton

            objectName: "closeButton"
            implicitWidth: 28
            implicitHeight: 28
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            text: "×"
            Accessible.role: Accessible.Button
            Accessible.name: "×"
            onClicked: Connection.clearError()
            contentItem: Text {
                text: closeButton.text
                font.pixelSize: 20
                color: Theme.danger
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 6
                color: closeButton.hovered ? Theme.surface : "transparent"
                border.width: closeButton.visualFocus ? 2 : 0
                border.color: Theme.danger
            }
        }
    }
}
