// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// How the last update ended, until closed.
Rectangle {
    id: card

    readonly property var result: Firmware.result
    readonly property bool success: !!result && result.success

    implicitHeight: content.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surface
    border.color: success ? Theme.ok : Theme.warn

    ColumnLayout {
        id: content

        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8

        CardTitle {
            objectName: "resultTitle"
            Layout.fillWidth: true
            icon: card.success ? "check" : "warning"
            iconColor: card.success ? Theme.ok : Theme.warn
            text: card.result ? card.result.title : ""
        }

        Text {
            objectName: "resultText"
            Layout.fillWidth: true
            visible: text !== ""
            text: card.result ? card.result.text : ""
            color: Theme.text
            font.pixelSize: 14
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        AppButton {
            objectName: "closeResult"
            text: I18n.t("common.close")
            onClicked: Firmware.dismiss()
        }
    }
}
