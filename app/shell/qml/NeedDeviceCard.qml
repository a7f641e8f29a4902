// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// What a device page shows while no gauge is connected.
Item {
    id: root

    implicitWidth: card.implicitWidth + 32
    implicitHeight: card.y + card.implicitHeight + 16

    // One way to connect: icon, bold name, " — " and the explanation.
    component Way: RowLayout {
        id: way

        property string iconName
        property string name
        property string text

        Layout.fillWidth: true
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            name: way.iconName
            color: Theme.textMuted
        }
        Text {
            Layout.fillWidth: true
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.text
            text: "<b>" + way.name + "</b> — " + way.text.replace(/&/g, "&amp;").replace(/</g, "&lt;")
        }
    }

    Rectangle {
        id: card

        objectName: "needDeviceCard"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.round((root.Window.window ? root.Window.window.height : root.height) * 0.08)
        width: Math.min(560, root.width - 32)
        implicitWidth: 560
        implicitHeight: column.implicitHeight + 48
        height: implicitHeight
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.border

        ColumnLayout {
            id: column

            anchors.fill: parent
            anchors.margins: 24
            spacing: 12

            Text {
                Layout.fillWidth: true
                text: I18n.t("need.title")
                font.pixelSize: 20
                font.bold: true
                color: Theme.text
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: I18n.t("page.needDevice")
                font.pixelSize: 14
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            AppButton {
                id: connectButton

                objectName: "needConnect"
                Layout.topMargin: 4
                primary: true
                iconName: "plug"
                iconSize: 18
                text: I18n.t("conn.connect")
                font.pixelSize: 16
                font.bold: true
                padding: 10
                leftPadding: 20
                rightPadding: 24
                onClicked: UiState.openConnect()
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 4
                implicitHeight: 1
                color: Theme.border
            }
            Way {
                iconName: "usb"
                name: "USB"
                text: I18n.t("need.usb")
            }
            Way {
                iconName: "bluetooth"
                name: "Bluetooth"
                text: I18n.t("need.ble")
            }
        }
    }
}
