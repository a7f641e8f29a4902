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
    // The page slot on show (set by the slot itself).
    property Item shownSlot: null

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
                contentHeight: (workspace.shownSlot ? workspace.shownSlot.height : 0) + 2 * topPad

                // One slot a page, loaded when the page is first shown and kept while
                // hidden, so that what a user typed or marked stays; a page whose view
                // changes while hidden (the gauge went away) is dropped.
                Repeater {
                    model: workspace.pages

                    delegate: Loader {
                        id: slot

                        required property var modelData
                        readonly property bool shown: workspace.current.id === modelData.id
                        readonly property string view: workspace.viewFor(modelData.id)
                        property string kept

                        objectName: shown ? "page" : ""
                        x: pageArea.sidePad
                        y: pageArea.topPad
                        width: pageArea.availableWidth - 2 * pageArea.sidePad
                        visible: shown
                        active: shown || kept === view
                        source: workspace.views[view]
                        onViewChanged: if (!shown) kept = ""
                        onShownChanged: if (shown) workspace.shownSlot = slot
                        Component.onCompleted: if (shown) workspace.shownSlot = slot
                        onLoaded: {
                            kept = view
                            item.objectName = view
                        }
                    }
                }
            }
        }
    }

    // The views a page slot shows, by name (also the loaded item's objectName).
    readonly property var views: ({
        needDevice: "qrc:/Velmora/Shell/NeedDeviceCard.qml",
        bootloaderNotice: "qrc:/Velmora/Shell/BootloaderNotice.qml",
        paramsNotice: "qrc:/Velmora/Shell/ParamsNotice.qml",
        livePage: "qrc:/Velmora/Device/LivePage.qml",
        paramsPage: "qrc:/Velmora/Device/ParamsPage.qml",
        settingsPage: "qrc:/Velmora/Device/SettingsPage.qml",
        firmwarePage: "qrc:/Velmora/Device/FirmwarePage.qml"
    })

    // The view of a page for the gauge at hand (DeviceGate decides); an update
    // and its result stay on the firmware page while the link is down.
    function viewFor(id) {
        if (id === "firmware" && Connection.firmwareUpdate.firmware !== undefined)
            return "firmwarePage"
        const gated = { needDevice: "needDevice", bootloader: "bootloaderNotice", needV2: "paramsNotice" }[DeviceGate.views[id]]
        return gated || id + "Page"
    }
}
