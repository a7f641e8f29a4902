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

    Rectangle {
        objectName: "cfgError"
        Layout.fillWidth: true
        visible: page.withSettings && !!Params.error
        implicitHeight: errorText.implicitHeight + 24
        radius: Theme.radius
        color: Theme.dangerSoft
        border.color: Theme.danger

        Text {
            id: errorText

            x: 12
            y: 12
            width: parent.width - 24
            text: Params.error || ""
            color: Theme.danger
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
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
