// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Device
import QtQuick
import QtQuick.Layouts

// The header bar. Wide: brand, workspace switch, then the device badge, the
// firmware update badge, the connection control and the settings button at the
// right, wrapping to a second row when they do not fit. Compact: the device badge,
// the update badge (icon only) and the connection control at the left and the
// settings button at the right.
Rectangle {
    id: header

    readonly property bool compact: LayoutState.compact
    readonly property int gap: compact ? 6 : 12
    readonly property int padH: compact ? 8 : 16
    readonly property int padV: compact ? 6 : 8
    // Wide only: the right group goes below when the row would overflow.
    readonly property bool wrapped: !compact
        && left.implicitWidth + gap + right.implicitWidth > width - 2 * padH

    implicitHeight: grid.implicitHeight + 2 * padV + 1
    color: Theme.surface

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }

    GridLayout {
        id: grid

        anchors.fill: parent
        anchors.leftMargin: header.padH
        anchors.rightMargin: header.padH
        anchors.topMargin: header.padV
        anchors.bottomMargin: header.padV + 1
        columns: header.wrapped ? 1 : 2
        columnSpacing: header.gap
        rowSpacing: header.gap

        RowLayout {
            id: left
            objectName: "brandAndSwitch"

            visible: !header.compact
            spacing: 12

            Image {
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                source: "qrc:/velmora/icon.svg"
                sourceSize: Qt.size(22, 22)
                smooth: true
                Accessible.ignored: true
            }

            Text {
                text: I18n.t("appName")
                color: Theme.text
                font.bold: true
                font.pixelSize: 15
                wrapMode: Text.NoWrap
            }

            // The workspace switch: a segmented pair with the chosen one raised.
            SegmentedControl {
                segmentRole: Accessible.PageTab
                current: UiState.workspace
                Accessible.role: Accessible.PageTabList
                Accessible.name: I18n.t("workspace.nav")
                options: [
                    { id: "device", key: "workspace.device", icon: "handheld" },
                    { id: "storage", key: "workspace.storage", icon: "database" }
                ]
                onChosen: id => UiState.workspace = id
            }
        }

        RowLayout {
            id: right

            Layout.fillWidth: true
            spacing: header.gap

            Item {
                Layout.fillWidth: true
                visible: !header.compact
            }

            DeviceBadge {
                id: badge

                objectName: "deviceBadge"
                Layout.alignment: Qt.AlignVCenter
            }

            UpdateBadge {
                id: updateBadge

                objectName: "updateBadge"
                Layout.alignment: Qt.AlignVCenter
                iconOnly: header.compact
            }

            ConnectionControl {
                Layout.alignment: Qt.AlignVCenter
                Layout.maximumWidth: header.compact
                    ? header.width - 2 * header.padH - 32 - 2 * header.gap - (badge.visible ? badge.implicitWidth + header.gap : 0)
                      - (updateBadge.visible ? updateBadge.implicitWidth + header.gap : 0)
                    : -1
            }

            Item {
                Layout.fillWidth: true
                visible: header.compact
            }

            SettingsMenu {
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
