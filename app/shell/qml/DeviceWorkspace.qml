// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Device
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Device workspace: the page navigation (side column, or in the compact
// layout a page list) and the page area, which shows each page only for the
// connection states it works in.
Item {
    id: workspace

    readonly property var pages: [
        { id: "live", key: "nav.live", icon: "activity" },
        { id: "params", key: "nav.params", icon: "sliders" },
        { id: "settings", key: "nav.settings", icon: "gear" },
        { id: "firmware", key: "nav.firmware", icon: "chip" }
    ]
    readonly property var current: pages.find(page => page.id === UiState.devicePage) || pages[0]
    readonly property bool compact: LayoutState.compact

    // Compact: the list of device pages.
    Rectangle {
        objectName: "pageList"
        anchors.fill: parent
        visible: workspace.compact && UiState.deviceMenu
        color: Theme.surface

        ListView {
            anchors.fill: parent
            model: workspace.pages
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: true
            Accessible.role: Accessible.List
            Accessible.name: I18n.t("workspace.device")

            delegate: ItemDelegate {
                id: row

                required property var modelData

                width: ListView.view.width
                implicitHeight: Math.max(56, implicitContentHeight + topPadding + bottomPadding)
                leftPadding: 16
                rightPadding: 16
                text: I18n.t(modelData.key)
                onClicked: UiState.go(modelData.id)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                background: Rectangle {
                    color: row.down ? Theme.surface2 : "transparent"
                    border.width: row.visualFocus ? 2 : 0
                    border.color: Theme.accent

                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.border
                    }
                }

                contentItem: RowLayout {
                    spacing: 12

                    Icon {
                        name: row.modelData.icon
                        size: 20
                        color: Theme.textMuted
                    }

                    Text {
                        Layout.fillWidth: true
                        text: row.text
                        color: Theme.text
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                    }

                    Icon {
                        name: "chevron-right"
                        size: 16
                        color: Theme.textMuted
                    }
                }
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        visible: !workspace.compact || !UiState.deviceMenu
        spacing: 0

        // Wide: the side navigation.
        Rectangle {
            objectName: "sideNav"
            Layout.preferredWidth: 256
            Layout.fillHeight: true
            visible: !workspace.compact
            color: Theme.surface

            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Theme.border
            }

            ScrollView {
                anchors.fill: parent
                anchors.rightMargin: 1
                contentWidth: availableWidth

                Column {
                    width: parent.width
                    padding: 8
                    spacing: 2

                    Repeater {
                        model: workspace.pages

                        delegate: AbstractButton {
                            id: navButton

                            required property var modelData
                            readonly property bool selected: workspace.current.id === modelData.id

                            objectName: "nav-" + modelData.id
                            width: parent.width - 16
                            text: I18n.t(modelData.key)
                            focusPolicy: Qt.StrongFocus
                            padding: 10
                            leftPadding: 12
                            Accessible.role: Accessible.PageTab
                            Accessible.selectable: true
                            Accessible.selected: selected
                            ToolTip.text: text
                            ToolTip.visible: hovered
                            ToolTip.delay: 800
                            onClicked: UiState.go(modelData.id)
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()

                            background: Rectangle {
                                radius: Theme.radius
                                color: navButton.selected ? Theme.accentSoft
                                     : navButton.hovered ? Theme.surface2 : "transparent"
                                border.width: navButton.visualFocus ? 2 : 0
                                border.color: Theme.accent
                            }

                            contentItem: RowLayout {
                                spacing: 10

                                Icon {
                                    name: navButton.modelData.icon
                                    size: 18
                                    color: navButton.selected ? Theme.accent : Theme.textMuted
                                }

                                Text {
                                    Layout.fillWidth: true
                                    text: navButton.text
                                    color: navButton.selected ? Theme.accent : Theme.text
                                    font.pixelSize: 14
                                    font.bold: navButton.selected
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Compact: the page head stays above the scrolling page.
            RowLayout {
                objectName: "pageHead"
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 8
                Layout.bottomMargin: 4
                visible: workspace.compact
                spacing: 10

                RoundButton {
                    id: backButton

                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    padding: 0
                    icon.source: "qrc:/velmora/icons/arrow-left.svg"
                    icon.width: 20
                    icon.height: 20
                    icon.color: Theme.text
                    flat: true
                    Accessible.name: I18n.t("common.back")
                    ToolTip.text: I18n.t("common.back")
                    ToolTip.visible: hovered
                    ToolTip.delay: 800
                    onClicked: UiState.deviceMenu = true
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()

                    background: Rectangle {
                        radius: 20
                        color: backButton.down ? Theme.border : Theme.surface2
                        border.width: backButton.visualFocus ? 2 : 0
                        border.color: Theme.accent
                    }
                }

                Text {
                    Layout.fillWidth: true
                    text: I18n.t(workspace.current.key)
                    color: Theme.text
                    font.pixelSize: 17
                    font.bold: true
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            ScrollView {
                id: pageArea

                objectName: "pageArea"
                readonly property int sidePad: workspace.compact ? 12 : 20
                readonly property int topPad: workspace.compact ? 8 : 20

                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                // The page's own height leaves out its offset: the pads are added,
                // so that the page's end scrolls into view.
                contentHeight: page.height + 2 * topPad

                Loader {
                    id: page

                    objectName: "page"
                    x: pageArea.sidePad
                    y: pageArea.topPad
                    width: pageArea.availableWidth - 2 * pageArea.sidePad
                    sourceComponent: workspace.pageFor(workspace.current.id)
                }
            }
        }
    }

    // The view of a page for the gauge at hand (DeviceGate decides); an update
    // and its result stay on the firmware page while the link is down.
    function pageFor(id) {
        if (id === "firmware" && Connection.firmwareUpdate.firmware !== undefined)
            return firmwarePage
        switch (DeviceGate.views[id]) {
        case "needDevice":
            return needDevice
        case "bootloader":
            return bootloaderNotice
        case "needV2":
            return paramsNotice
        }
        return { live: livePage, params: paramsPage, settings: settingsPage, firmware: firmwarePage }[id]
    }

    Component {
        id: needDevice

        NeedDeviceCard {
            objectName: "needDevice"
        }
    }

    Component {
        id: bootloaderNotice

        Notice {
            objectName: "bootloaderNotice"
            text: I18n.t("page.bootloader")
        }
    }

    Component {
        id: paramsNotice

        Notice {
            objectName: "paramsNotice"
            text: I18n.t("params.needV2")
        }
    }

    Component {
        id: livePage

        LivePage {
            objectName: "livePage"
        }
    }

    Component {
        id: paramsPage

        ParamsPage {
            objectName: "paramsPage"
        }
    }

    Component {
        id: settingsPage

        SettingsPage {
            objectName: "settingsPage"
        }
    }

    Component {
        id: firmwarePage

        FirmwarePage {
            objectName: "firmwarePage"
        }
    }

    // A page's explanation of why it cannot work with this gauge.
    component Notice: Rectangle {
        property alias text: label.text

        implicitHeight: label.implicitHeight + 28
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.border

        Icon {
            id: mark

            x: 14
            y: 14
            name: "info"
            size: 18
            color: Theme.warn
        }

        Text {
            id: label

            anchors.left: mark.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 14
            y: 14
            color: Theme.text
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }
}
