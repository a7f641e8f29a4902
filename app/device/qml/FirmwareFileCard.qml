// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// An update from a .fwud file: the gauge's firmware now, the chosen file with its
// size or why it was refused, and the button that confirms and sends it.
Rectangle {
    id: card

    implicitHeight: content.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: content

        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8

        CardTitle {
            Layout.fillWidth: true
            icon: "chip"
            text: I18n.t("fw.title")
        }

        Text {
            objectName: "currentFirmware"
            Layout.fillWidth: true
            text: Firmware.currentText
            color: Theme.text
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        Text {
            Layout.fillWidth: true
            text: I18n.t("fw.text")
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        AppButton {
            objectName: "chooseFile"
            Layout.maximumWidth: content.width
            iconName: "folder-open"
            text: I18n.t("fw.choose")
            onClicked: {
                Firmware.startChoosing()
                Dialogs.pickFile({ title: I18n.t("fw.choose"), filter: I18n.t("fw.fileFilter") + " (*.fwud)" })
                    .then(path => {
                        if (path !== null)
                            Firmware.chooseFile(path)
                    })
            }
        }

        Text {
            objectName: "fileName"
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: Firmware.hasFile
            text: Firmware.fileText
            color: Theme.text
            font.pixelSize: 14
            wrapMode: Text.WrapAnywhere
        }

        Text {
            objectName: "fileError"
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: text !== ""
            text: Firmware.fileError
            color: Theme.danger
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        AppButton {
            objectName: "installFile"
            Layout.maximumWidth: content.width
            primary: true
            iconName: "download"
            text: I18n.t("fw.start")
            enabled: Firmware.hasFile
            onClicked: Firmware.installFileQml()
        }
    }
}
