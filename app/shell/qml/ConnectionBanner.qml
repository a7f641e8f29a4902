// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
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
        AppButton {
            id: retryButton

            objectName: "retryButton"
            visible: !!banner.error && banner.error.retry === true
            danger: true
            text: I18n.t("conn.retry")
            font.pixelSize: 13
            padding: 5
            onClicked: ConnectionMenu.retryConnection()
        }
        IconButton {
            id: closeButton

            objectName: "closeButton"
            iconName: "close"
            iconColor: Theme.danger
            title: I18n.t("common.close")
            onClicked: Connection.clearError()
        }
    }
}
