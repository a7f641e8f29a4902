// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// The gauge's clock: the PC time and, from a v2 gauge, the gauge's time with its
// drift, both moving each second while the card is shown; and the button that
// sets the gauge to the PC time.
Rectangle {
    id: card

    readonly property bool v2: !!Connection.identity && Connection.identity.protocol === 2

    implicitHeight: content.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border

    Component.onCompleted: GaugeClock.active = true
    Component.onDestruction: GaugeClock.active = false

    ColumnLayout {
        id: content

        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8

        CardTitle {
            Layout.fillWidth: true
            icon: "clock"
            text: I18n.t("time.title")
        }

        Text {
            Layout.fillWidth: true
            text: I18n.t(card.v2 ? "time.textV2" : "time.text")
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "pcTime"
            Layout.fillWidth: true
            text: I18n.t("time.pc") + ": " + GaugeClock.pcTime
            color: Theme.text
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "gaugeTime"
            Layout.fillWidth: true
            visible: GaugeClock.gaugeTime !== ""
            text: I18n.t("time.device") + ": " + GaugeClock.gaugeTime
                  + (GaugeClock.drift !== "" ? " (" + GaugeClock.drift + ")" : "")
            color: Theme.text
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        AppButton {
            objectName: "setClock"

            Layout.maximumWidth: content.width
            iconName: "clock"
            text: I18n.t("time.sync")
            enabled: !GaugeClock.busy && !Connection.firmwareUpdate.busy
            onClicked: GaugeClock.setToPcQml()
        }

        Text {
            objectName: "clockResult"
            Layout.fillWidth: true
            visible: text !== ""
            text: GaugeClock.error !== "" ? GaugeClock.error : GaugeClock.result
            color: GaugeClock.error !== "" ? Theme.danger : Theme.ok
            font.pixelSize: 13
            wrapMode: Text.Wrap
            Accessible.role: GaugeClock.error !== "" ? Accessible.AlertMessage : Accessible.StaticText
            Accessible.name: text
        }
    }
}
