// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls

// Shows the context menu (Menus) above the window's content. Fills the window so
// that it sees presses outside the menu without taking them from the content.
Item {
    id: host

    readonly property var menuState: Menus.state
    readonly property bool shown: !!menuState
    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property real windowHeight: Window.height > 0 ? Window.height : height

    property Item returnFocus: null
    property int backLayer: 0

    z: 1000

    function restoreFocus() {
        if (returnFocus)
            returnFocus.forceActiveFocus()
    }

    function enabledIndexes() {
        const found = []
        for (let i = 0; i < entries.count; ++i) {
            const entry = entries.itemAt(i)
            if (entry && entry.isItem && entry.button.enabled)
                found.push(i)
        }
        return found
    }

    // Moves the focus within the enabled items: step +1 or -1 (wrapping),
    // or "first" / "last".
    function moveFocus(step) {
        const enabled = enabledIndexes()
        if (enabled.length === 0)
            return
        let target
        if (step === "first") {
            target = enabled[0]
        } else if (step === "last") {
            target = enabled[enabled.length - 1]
        } else {
            let at = -1
            for (let i = 0; i < enabled.length; ++i) {
                if (entries.itemAt(enabled[i]).button.activeFocus)
                    at = i
            }
            if (at < 0)
                at = step > 0 ? -1 : 0
            target = enabled[(at + step + enabled.length) % enabled.length]
        }
        entries.itemAt(target).button.forceActiveFocus()
    }

    function closeAndReturn() {
        Menus.close()
        restoreFocus()
    }

    function activate(item) {
        const action = item.action
        Menus.close()
        restoreFocus()
        if (typeof action === "function")
            action()
    }

    function contains(item, point) {
        if (!item || !item.visible)
            return false
        const box = item.mapToItem(host, 0, 0, item.width, item.height)
        return point.x >= box.x && point.x < box.x + box.width && point.y >= box.y && point.y < box.y + box.height
    }

    onShownChanged: {
        if (shown) {
            returnFocus = Window.activeFocusItem
            backLayer = BackStack.push(function () { Menus.close() })
        } else {
            BackStack.remove(backLayer)
            backLayer = 0
            // Focus that was inside the menu goes back to where it came from.
            if (menu.activeFocus || !Window.activeFocusItem)
                restoreFocus()
            returnFocus = null
        }
    }

    onMenuStateChanged: {
        if (menuState)
            Qt.callLater(host.moveFocus, "first")
    }

    Window.onWindowChanged: Menus.watchWindow(Window.window)
    Component.onCompleted: Menus.watchWindow(Window.window)

    // Presses outside the menu and its anchor button close it; the press itself
    // still reaches what lies below.
    PointHandler {
        enabled: host.shown
        acceptedButtons: Qt.AllButtons
        onActiveChanged: {
            if (!active)
                return
            const at = point.position
            if (!host.contains(menu, at) && !host.contains(host.menuState ? host.menuState.anchor : null, at))
                Menus.close()
        }
    }

    FocusScope {
        id: menu

        objectName: "contextMenu"
        readonly property point placed: host.shown
            ? host.mapFromItem(null, Menus.fit(Qt.point(host.menuState.x, host.menuState.y), host.menuState.end,
                                               Qt.size(width, height), Qt.size(host.windowWidth, host.windowHeight)))
            : Qt.point(0, 0)

        visible: host.shown
        x: placed.x
        y: placed.y
        width: Math.max(200, Math.min(360, host.windowWidth - 8, column.widest + 8))
        height: Math.min(column.implicitHeight + 8, host.windowHeight - 8)

        Keys.onPressed: event => {
            switch (event.key) {
            case Qt.Key_Escape:
            case Qt.Key_Tab:
            case Qt.Key_Backtab:
                host.closeAndReturn()
                break
            case Qt.Key_Down:
                host.moveFocus(1)
                break
            case Qt.Key_Up:
                host.moveFocus(-1)
                break
            case Qt.Key_Home:
                host.moveFocus("first")
                break
            case Qt.Key_End:
                host.moveFocus("last")
                break
            default:
                return
            }
            event.accepted = true
        }

        PanelBackground {
            anchors.fill: parent
        }

        // Keeps presses (also the right button) on the menu's gaps from reaching the content.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Flickable {
            anchors.fill: parent
            anchors.margins: 4
            contentHeight: column.implicitHeight
            clip: contentHeight > height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column

                objectName: "contextMenuItems"
                // The widest entry's natural width decides the menu's width.
                readonly property real widest: {
                    let widest = 0
                    for (let i = 0; i < entries.count; ++i) {
                        const row = entries.itemAt(i)
                        if (row)
                            widest = Math.max(widest, row.implicitWidth)
                    }
                    return widest
                }

                width: parent.width

                Repeater {
                    id: entries

                    model: host.shown ? host.menuState.items : []

                    delegate: Item {
                        id: row

                        required property var modelData
                        readonly property bool isItem: !!modelData
                        readonly property alias button: entry

                        width: column.width
                        implicitWidth: isItem ? entry.implicitWidth : 0
                        implicitHeight: isItem ? entry.implicitHeight : 9

                        Rectangle {
                            visible: !row.isItem
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 1
                            color: Theme.border
                        }

                        AbstractButton {
                            id: entry

                            readonly property bool danger: row.isItem && row.modelData.danger === true
                            readonly property color tint: danger ? Theme.danger : Theme.text

                            anchors.fill: parent
                            visible: row.isItem
                            enabled: row.isItem && row.modelData.disabled !== true
                            text: row.isItem ? row.modelData.label : ""
                            focusPolicy: Qt.StrongFocus
                            padding: 6
                            leftPadding: 8
                            rightPadding: 12
                            opacity: enabled ? 1 : 0.45
                            Accessible.role: Accessible.MenuItem

                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            // Before the item's own Tab handling moves the focus on.
                            Keys.onTabPressed: host.closeAndReturn()
                            Keys.onBacktabPressed: host.closeAndReturn()
                            onClicked: host.activate(row.modelData)

                            contentItem: Item {
                                implicitWidth: 24 + label.implicitWidth
                                implicitHeight: Math.max(16, label.implicitHeight)

                                Icon {
                                    x: 0.5
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: row.isItem && row.modelData.icon ? row.modelData.icon : ""
                                    size: 15
                                    color: entry.tint
                                    visible: name !== ""
                                }

                                Text {
                                    id: label

                                    x: 24
                                    width: parent.width - 24
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: entry.text
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: entry.tint
                                }
                            }

                            background: Rectangle {
                                implicitHeight: 32
                                radius: Theme.radius - 3
                                color: entry.activeFocus || entry.hovered
                                    ? (entry.danger ? Theme.dangerSoft : Theme.surface2) : "transparent"
                            }
                        }
                    }
                }
            }
        }
    }
}
