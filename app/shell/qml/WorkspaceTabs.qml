// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The compact layout's bottom bar switching between the Device and Storage workspaces.
Rectangle {
    id: bar

    implicitHeight: tabs.implicitHeight + 1
    color: Theme.surface
    Accessible.role: Accessible.PageTabList
    Accessible.name: I18n.t("workspace.nav")

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    RowLayout {
        id: tabs

        anchors.fill: parent
        anchors.topMargin: 1
        spacing: 0

        Repeater {
            model: [
                { id: "device", key: "workspace.device", icon: "handheld" },
                { id: "storage", key: "workspace.storage", icon: "database" }
            ]

            delegate: AbstractButton {
                id: tab

                required property var modelData
                readonly property bool current: UiState.workspace === modelData.id

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: Math.max(56, content.implicitHeight + 12)
                focusPolicy: Qt.StrongFocus
                text: I18n.t(modelData.key)
                checkable: false
                Accessible.role: Accessible.PageTab
                Accessible.selectable: true
                Accessible.selected: current
                onClicked: UiState.workspace = modelData.id
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                background: Rectangle {
                    color: tab.down ? Theme.surface2 : "transparent"
                    border.width: tab.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }

                contentItem: Column {
                    id: content

                    spacing: 3
                    topPadding: 6
                    bottomPadding: 6

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: tab.modelData.icon
                        size: 22
                        color: tab.current ? Theme.accent : Theme.textMuted
                    }

                    Text {
                        width: tab.width - 8
                        text: tab.text
                        color: tab.current ? Theme.accent : Theme.textMuted
                        font.pixelSize: 12
                        font.bold: tab.current
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
