// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The header's announcement of a newer firmware on the server: the download icon
// and the version (only the icon when `iconOnly`); opens the firmware page.
AbstractButton {
    id: badge

    property bool iconOnly: false
    readonly property string title: I18n.t("fwsrv.badgeTitle", { version: Firmware.newer })

    visible: Firmware.newer !== ""
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    leftPadding: 8
    rightPadding: iconOnly ? 8 : 10
    topPadding: 5
    bottomPadding: 5
    onClicked: UiState.go("firmware")
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Accessible.role: Accessible.Button
    Accessible.name: title
    ToolTip.text: title
    ToolTip.delay: 600
    ToolTip.visible: hovered

    background: Rectangle {
        radius: Theme.radius
        color: badge.down ? Theme.border : badge.hovered ? Theme.surface2 : Theme.accentSoft
        border.width: badge.visualFocus ? 2 : 1
        border.color: badge.visualFocus ? Theme.accent : Theme.border
    }

    contentItem: RowLayout {
        spacing: 6

        Icon {
            name: "download"
            size: 16
            color: Theme.accent
        }

        Text {
            visible: !badge.iconOnly
            text: Firmware.newer
            color: Theme.accent
            font.pixelSize: 13
            font.bold: true
        }
    }
}
