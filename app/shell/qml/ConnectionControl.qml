// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The header's connection status, its action button and the menu of ports and
// Bluetooth gauges.
Item {
    id: control

    // The connection as shown; bound to the stores (tests set them).
    property int status: Connection.status
    property string transportKind: Connection.transportKind
    property string label: Connection.label
    property bool compact: LayoutState.compact

    readonly property bool connected: status === Connection.Connected
    readonly property bool busy: status === Connection.Connecting || status === Connection.Reconnecting
    readonly property bool overBle: connected && transportKind === "ble"
    // The menu once it has been opened.
    readonly property Popup menu: panel.item

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    // A head of the menu: icon, small capitals, tools at the right.
    component SectionHead: RowLayout {
        id: head

        property string iconName
        property string text
        default property alias tools: toolRow.data

        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.leftMargin: 6
        spacing: 6
        Icon {
            name: head.iconName
            size: 14
            color: Theme.textMuted
        }
        Text {
            Layout.fillWidth: true
            text: head.text
            font.pixelSize: 12
            font.capitalization: Font.AllUppercase
            font.letterSpacing: 0.6
            color: Theme.textMuted
            elide: Text.ElideRight
        }
        Row {
            id: toolRow
        }
    }

    // One candidate of the menu.
    component EntryButton: AbstractButton {
        id: entry

        property var candidate
        property string iconName

        objectName: "entry-" + candidate.id
        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        padding: 8
        text: candidate.label
        Accessible.role: Accessible.Button
        Accessible.name: candidate.detail ? candidate.label + ", " + candidate.detail : candidate.label
        onClicked: ConnectionMenu.connectTo(candidate.id)
        // Enter activates a focused entry as Space does.
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()

        contentItem: RowLayout {
            spacing: 8
            Icon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                name: entry.iconName
                color: Theme.textMuted
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    Layout.fillWidth: true
                    text: entry.candidate.label
                    font.pixelSize: 14
                    font.bold: entry.candidate.likely
                    color: Theme.text
                    elide: Text.ElideRight
                }
                Text {
                    Layout.fillWidth: true
                    text: entry.candidate.detail
                    visible: text !== ""
                    font.pixelSize: 12
                    color: Theme.textMuted
                    elide: Text.ElideRight
                }
            }
            Icon {
                id: signalIcon
                objectName: "signal"
                visible: entry.candidate.rssi !== null && entry.candidate.rssi !== undefined
                name: visible ? "signal-" + entry.candidate.signal : ""
                color: Theme.textMuted
                readonly property string title: visible ? I18n.t("conn.signal", { rssi: entry.candidate.rssi }) : ""
                HoverHandler { id: signalHover }
                ToolTip.visible: signalHover.hovered
                ToolTip.text: title
                Accessible.role: Accessible.StaticText
                Accessible.name: title
            }
        }
        background: Rectangle {
            radius: 6
            color: entry.down ? Theme.border : entry.hovered ? Theme.surface2 : "transparent"
            border.width: entry.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
    }

    // A muted line in place of an empty list.
    component Hint: Text {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Layout.topMargin: 2
        Layout.bottomMargin: 4
        font.pixelSize: 13
        color: Theme.textMuted
        wrapMode: Text.Wrap
    }

    RowLayout {
        id: row

        anchors.fill: parent
        spacing: 10

        Item {
            id: statusPart

            objectName: "status"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: statusRow.implicitWidth
            implicitHeight: statusRow.implicitHeight
            Layout.maximumWidth: 240
            Layout.fillWidth: true
            Layout.minimumWidth: Math.min(implicitWidth, 24)
            Accessible.role: Accessible.StaticText
            Accessible.name: control.connected ? statusPart.tip : statusText.text

            readonly property string tip: control.overBle ? I18n.t("conn.viaBle") : I18n.t("conn.viaUsb")

            HoverHandler { id: statusHover }
            ToolTip.visible: control.connected && statusHover.hovered
            ToolTip.text: tip
            ToolTip.delay: 400

            RowLayout {
                id: statusRow

                anchors.fill: parent
                spacing: 6
                Rectangle {
                    objectName: "dot"
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: control.connected ? Theme.ok : control.busy ? Theme.warn : Theme.border
                }
                Icon {
                    objectName: "statusIcon"
                    visible: name !== ""
                    name: control.status === Connection.Reconnecting || control.overBle ? "bluetooth"
                        : control.connected ? "usb" : ""
                    color: Theme.textMuted
                }
                Text {
                    id: statusText

                    objectName: "statusText"
                    Layout.fillWidth: true
                    visible: text !== ""
                    font.pixelSize: 13
                    color: Theme.textMuted
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    text: {
                        switch (control.status) {
                        case Connection.Connected:
                            return control.compact ? "" : control.overBle ? I18n.t("conn.sectionBle") : control.label
                        case Connection.Connecting:
                            return I18n.t("conn.connecting")
                        case Connection.Reconnecting:
                            return I18n.t("conn.reconnecting")
                        }
                        return I18n.t("conn.disconnected")
                    }
                }
            }
        }

        AppButton {
            id: cancelButton

            objectName: "cancelButton"
            visible: control.status === Connection.Reconnecting
            text: I18n.t("common.cancel")
            onClicked: ConnectionMenu.disconnectDevice()
        }

        AppButton {
            id: connectButton

            objectName: "connectButton"
            visible: control.status === Connection.Disconnected
            primary: true
            chevron: true
            iconName: "plug"
            text: I18n.t("conn.connect")
            Accessible.role: Accessible.ButtonMenu
            // Held down while its menu shows, as a menu button does.
            Accessible.pressed: ConnectionMenu.open
            onClicked: ConnectionMenu.toggle()
        }

        AppButton {
            id: disconnectButton

            objectName: "disconnectButton"
            visible: control.connected || control.status === Connection.Connecting
            enabled: control.connected
            iconName: "unplug"
            text: control.compact ? "" : I18n.t("conn.disconnect")
            Accessible.name: I18n.t("conn.disconnect")
            ToolTip.text: I18n.t("conn.disconnect")
            onClicked: ConnectionMenu.disconnectDevice()
        }
    }

    function syncMenu() {
        if (ConnectionMenu.open)
            panel.open()
        else
            panel.close()
    }
    Connections {
        target: ConnectionMenu
        function onOpenChanged() { control.syncMenu() }
    }
    Component.onCompleted: syncMenu()

    LazyPopup {
        id: panel

        sourceComponent: HeaderPopup {

            objectName: "connectionMenu"
            compact: control.compact
            closePolicy: Popup.CloseOnPressOutsideParent
            padding: 6
            columnSpacing: 2
            wideWidth: Math.max(280, Math.min(implicitContentWidth + leftPadding + rightPadding, 420))
            role: Accessible.PopupMenu
            title: I18n.t("conn.connect")
            onClosed: if (ConnectionMenu.open) ConnectionMenu.close()

            SectionHead {
                objectName: "usbHead"
                iconName: "usb"
                text: I18n.t("conn.detectedPorts")
                IconButton {
                    objectName: "refreshButton"
                    iconName: "refresh"
                    enabled: !ConnectionMenu.serialLoading
                    title: I18n.t("conn.refresh")
                    onClicked: ConnectionMenu.refreshPorts()
                }
            }
            Repeater {
                model: ConnectionMenu.serialCandidates
                EntryButton {
                    required property var modelData
                    candidate: modelData
                    iconName: "usb"
                }
            }
            Hint {
                objectName: "noPorts"
                visible: ConnectionMenu.serialCandidates.length === 0 && !ConnectionMenu.serialLoading
                text: I18n.t("conn.noPorts")
            }

            SectionHead {
                objectName: "bleHead"
                Layout.topMargin: 8
                iconName: "bluetooth"
                text: I18n.t("conn.sectionBle")
                IconButton {
                    objectName: "scanButton"
                    iconName: "scan"
                    enabled: ConnectionMenu.bluetoothAvailable && !ConnectionMenu.scanning
                    spinning: ConnectionMenu.scanning
                    title: I18n.t("conn.bleScan")
                    onClicked: ConnectionMenu.scan()
                }
            }
            Repeater {
                model: ConnectionMenu.bluetoothCandidates
                EntryButton {
                    required property var modelData
                    candidate: modelData
                    iconName: "bluetooth"
                }
            }
            Hint {
                objectName: "bleHint"
                visible: ConnectionMenu.bluetoothCandidates.length === 0
                text: !ConnectionMenu.bluetoothAvailable ? I18n.t("conn.bleUnavailable")
                    : ConnectionMenu.scanning ? I18n.t("conn.bleScanning")
                    : ConnectionMenu.adapterOff ? I18n.t("conn.bleOff")
                    : I18n.t("conn.bleNone")
            }
        }
    }
}
