// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// The Device settings page of a connected gauge: the clock card, the settings
// groups when the gauge offers its settings (else why not), and on protocol v2
// the dangerous actions.
ColumnLayout {
    id: page

    readonly property bool v2: !!Connection.identity && Connection.identity.protocol === 2
    readonly property bool withSettings: DeviceGate.settingsAvailable

    spacing: 12

    onWithSettingsChanged: ensureSettings()
    Component.onCompleted: ensureSettings()

    function ensureSettings() {
        if (withSettings)
            Params.ensureLoaded()
    }

    ClockCard {
        objectName: "clockCard"
        Layout.fillWidth: true
    }

    ErrorAlert {
        objectName: "cfgError"
        Layout.fillWidth: true
        text: page.withSettings ? Params.error || "" : ""
    }

    Repeater {
        model: page.withSettings ? ["screen", "display", "periph", "ble"] : []

        SettingsGroupCard {
            required property string modelData

            Layout.fillWidth: true
            objectName: "group-" + modelData
            groupId: modelData
        }
    }

    Rectangle {
        objectName: "cfgNotice"
        Layout.fillWidth: true
        visible: !page.withSettings
        implicitHeight: notice.implicitHeight + 28
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.border

        RowLayout {
            id: notice

            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10

            Icon {
                Layout.alignment: Qt.AlignTop
                name: "info"
                size: 18
                color: Theme.warn
            }
            Text {
                Layout.fillWidth: true
                text: I18n.t("cfg.needV2")
                color: Theme.text
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
    }

    DangerZone {
        objectName: "dangerZone"
        Layout.fillWidth: true
        visible: page.v2
    }
}
