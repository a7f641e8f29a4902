// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// A card of gauge settings: the group's icon, title and note, and a field per key.
Rectangle {
    id: card

    property string groupId
    readonly property var group: (I18n.locale, SettingsForm.group(groupId))
    readonly property var icons: ({ screen: "monitor", display: "image", periph: "plug", ble: "bluetooth",
                                    measure: "activity", tol: "sliders" })

    implicitHeight: content.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: content

        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        CardTitle {
            Layout.fillWidth: true
            icon: card.icons[card.groupId] || "gear"
            text: card.group.title || ""
        }

        Text {
            Layout.fillWidth: true
            visible: text !== ""
            text: card.group.note || ""
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        Repeater {
            model: card.group.keys || []

            SettingField {
                required property string modelData

                Layout.fillWidth: true
                Layout.maximumWidth: 560
                objectName: "setting-" + modelData
                key: modelData
            }
        }
    }
}
