// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Device
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The connected gauge at a glance in the header: model, serial number, firmware,
// battery and accessory (compact: model, battery and accessory only), or the
// bootloader on a warning background. A click opens the device details.
AbstractButton {
    id: badge

    readonly property var summary: DeviceSummary.badge
    readonly property bool bootloader: !!summary && summary.bootloader !== ""
    readonly property var battery: summary && !bootloader ? summary.battery : null
    readonly property var accessory: summary && !bootloader ? summary.accessory : null
    property bool compact: LayoutState.compact
    // The details popup once it has been opened.
    readonly property Popup popup: details.item

    function toggle() {
        details.toggle()
    }

    visible: !!summary
    onSummaryChanged: if (!summary) details.close()

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    leftPadding: 10
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    onClicked: toggle()
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: I18n.t("device.details")
    // Qt 6.4 has no expanded state for items; checked stands for it.
    Accessible.checkable: true
    Accessible.checked: details.opened

    ToolTip.text: I18n.t("device.details")
    ToolTip.delay: 600
    ToolTip.visible: hovered && !details.opened && !batteryHover.hovered && !accessoryHover.hovered

    background: Rectangle {
        radius: Theme.radius
        color: badge.bootloader ? Theme.dangerSoft
             : badge.down || details.opened ? Theme.border
             : badge.hovered ? Theme.surface2 : "transparent"
        border.width: badge.visualFocus ? 2 : 1
        border.color: badge.visualFocus ? Theme.accent : Theme.border
    }

    contentItem: RowLayout {
        spacing: 8

        Text {
            objectName: "bootloader"
            visible: badge.bootloader
            text: badge.summary ? badge.summary.bootloader : ""
            color: Theme.warn
            font.pixelSize: 13
            font.bold: true
        }
        Text {
            objectName: "model"
            visible: !badge.bootloader
            text: badge.summary ? badge.summary.model : ""
            color: Theme.text
            font.pixelSize: 13
            font.bold: true
        }
        Text {
            objectName: "serial"
            visible: !badge.bootloader && !badge.compact
            text: badge.summary ? badge.summary.serial : ""
            color: Theme.textMuted
            font.pixelSize: 12
        }
        Text {
            objectName: "fw"
            visible: !badge.bootloader && !badge.compact
            text: badge.summary ? badge.summary.fw : ""
            color: Theme.textMuted
            font.pixelSize: 12
        }
        Row {
            objectName: "battery"
            visible: !!badge.battery
            spacing: 3
            Accessible.role: Accessible.StaticText
            Accessible.name: badge.battery ? badge.battery.tooltip : ""

            readonly property color tint: badge.battery && badge.battery.warn ? Theme.warn : Theme.textMuted

            HoverHandler { id: batteryHover }
            ToolTip.visible: batteryHover.hovered
            ToolTip.text: badge.battery ? badge.battery.tooltip : ""

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: badge.battery ? "battery-" + badge.battery.icon : ""
                size: 18
                color: parent.tint
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: badge.battery ? badge.battery.percent + "%" : ""
                color: parent.tint
                font.pixelSize: 12
            }
        }
        Icon {
            objectName: "accessory"
            visible: !!badge.accessory
            name: badge.accessory ? badge.accessory.icon : ""
            color: badge.accessory && badge.accessory.warn ? Theme.warn : Theme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: badge.accessory ? badge.accessory.tooltip : ""

            HoverHandler { id: accessoryHover }
            ToolTip.visible: accessoryHover.hovered
            ToolTip.text: badge.accessory ? badge.accessory.tooltip : ""
        }
        Icon {
            name: "chevron-down"
            size: 14
            color: badge.bootloader ? Theme.warn : Theme.textMuted
            rotation: details.opened ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 150 } }
        }
    }

    LazyPopup {
        id: details

        sourceComponent: HeaderPopup {
            objectName: "deviceDetails"
            compact: badge.compact
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            padding: 14
            wideWidth: 360
            title: I18n.t("device.details")
            // The focus that left with the details (Escape, the back action) comes back to
            // the badge; a click outside gives it to what was clicked.
            onClosed: {
                if (!badge.Window.activeFocusItem || badge.Window.activeFocusItem === badge.Window.contentItem)
                    badge.forceActiveFocus(Qt.PopupFocusReason)
            }

            DeviceInfoPanel {
                Layout.fillWidth: true
                framed: false
            }
        }
    }
}
