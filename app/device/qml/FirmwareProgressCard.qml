// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The running update: its phase, the warning not to break the link, the bar (a
// percentage while the image is sent) and Cancel while cancelling is possible.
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
        spacing: 10

        CardTitle {
            objectName: "phaseTitle"
            Layout.fillWidth: true
            icon: "chip"
            text: Firmware.phaseTitle
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Icon {
                Layout.alignment: Qt.AlignTop
                name: "warning"
                size: 16
                color: Theme.warn
            }

            Text {
                Layout.fillWidth: true
                text: Firmware.warning
                color: Theme.text
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        ProgressBar {
            objectName: "progressBar"
            Layout.fillWidth: true
            indeterminate: !Firmware.measured
            value: Firmware.percent / 100
        }

        Text {
            objectName: "progressText"
            Layout.fillWidth: true
            visible: text !== ""
            text: Firmware.progressText
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        AppButton {
            objectName: "cancelUpdate"
            visible: Firmware.cancellable
            iconName: "stop"
            text: I18n.t("common.cancel")
            onClicked: Firmware.cancel()
        }
    }
}
