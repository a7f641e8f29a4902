// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtTest
import Velmora.Shell

// The window's content: a field, an "Actions" button, the host above them.
Item {
    id: window

    property var ran: []
    property int contentPresses: 0

    // Which action ran and whether the menu was still open then.
    function record(name) {
        ran = ran.concat([[name, Menus.open]])
    }

    function items() {
        return [
            {label: "Open", icon: "folder-open", action: () => record("open")},
            {label: "Make active", disabled: true, action: () => record("disabled")},
            null,
            {label: "Rename…", icon: "edit", action: () => record("rename")},
            null,
            {label: "Delete", icon: "trash", danger: true, action: () => record("delete")},
            null,
        ]
    }

    width: 800
    height: 600

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: window.contentPresses += 1
    }

    TextField {
        id: field

        x: 20
        y: 20
    }

    Button {
        id: actions

        x: 600
        y: 20
        text: "Actions"
        onClicked: Menus.openFromButton(actions, actions.mapToItem(null, 0, 0, actions.width, actions.height), window.items())
    }

    // Loaded by its resource path: the test engine imports the module's C++ types only.
    Loader {
        id: hostLoader

        anchors.fill: parent
        source: "qrc:/Velmora/Shell/ContextMenuHost.qml"
    }

    TestCase {
        id: test

        readonly property Item host: hostLoader.item
        readonly property string focusLabel: host && host.Window.activeFocusItem && host.Window.activeFocusItem.text !== undefined
                                             ? host.Window.activeFocusItem.text : ""

        name: "ContextMenuHost"
        when: windowShown

        function menu() {
            const found = findChild(host, "contextMenu")
            verify(found)
            return found
        }

        // The menu is shown and measured; answers its rectangle in window coordinates.
        function shownMenu() {
            const m = menu()
            tryVerify(() => m.visible && m.width > 0, 1000, "menu shown")
            waitForRendering(m)
            return m.mapToItem(null, 0, 0, m.width, m.height)
        }

        function focusedLabel() {
            const focused = host.Window.activeFocusItem
            return focused && focused.text !== undefined ? focused.text : ""
        }

        function rows() {
            const column = findChild(host, "contextMenuItems")
            verify(column)
            const found = []
            for (let i = 0; i < column.children.length; ++i) {
                if (column.children[i].button !== undefined)
                    found.push(column.children[i])
            }
            return found
        }

        function entry(label) {
            const row = rows().find(row => row.isItem && row.button.text === label)
            verify(row, label)
            return row.button
        }

        function cleanup() {
            Menus.close()
            window.ran = []
            window.contentPresses = 0
        }

        function test_opensUpAndLeftNearTheBottomRightCorner() {
            const pointer = Qt.point(window.width - 6, window.height - 6)
            Menus.openAt(pointer, window.items())
            const box = shownMenu()
            verify(box.x >= 4 && box.y >= 4)
            verify(box.x + box.width <= pointer.x, "left of the pointer")
            verify(box.y + box.height <= pointer.y, "above the pointer")
            verify(box.width >= 200 && box.width <= 360)
        }

        function test_sameActionsButtonTwiceCloses() {
            mouseClick(actions)
            const box = shownMenu()
            verify(Menus.open)
            compare(box.x + box.width, actions.x + actions.width) // hangs from the button's right edge
            compare(box.y, actions.y + actions.height + 2)

            mouseClick(actions)
            verify(!Menus.open)
            mouseClick(actions)
            verify(Menus.open)
        }

        function test_keyboardNavigationSkipsDisabledAndWraps() {
            field.forceActiveFocus()
            Menus.openFromKeyboard(field.mapToItem(null, 0, 0, field.width, field.height), window.items())
            shownMenu()
            tryCompare(test, "focusLabel", "Open")
            const steps = [[Qt.Key_Down, "Rename…"], [Qt.Key_Down, "Delete"], [Qt.Key_Down, "Open"],
                           [Qt.Key_Up, "Delete"], [Qt.Key_Home, "Open"], [Qt.Key_End, "Delete"]]
            for (const [key, label] of steps) {
                keyClick(key)
                compare(focusedLabel(), label, "after key " + key)
            }
            keyClick(Qt.Key_Return)
            verify(!Menus.open)
            compare(window.ran, [["delete", false]])
            verify(field.activeFocus, "focus given back")
        }

        function test_escapeOrTabClosesAndGivesFocusBack_data() {
            return [{tag: "Escape", key: Qt.Key_Escape}, {tag: "Tab", key: Qt.Key_Tab}]
        }

        function test_escapeOrTabClosesAndGivesFocusBack(data) {
            field.forceActiveFocus()
            Menus.openAt(Qt.point(100, 100), window.items())
            shownMenu()
            tryCompare(test, "focusLabel", "Open")
            keyClick(data.key)
            verify(!Menus.open)
            verify(field.activeFocus)
            compare(window.ran, [])
        }

        function test_clickRunsTheActionAfterClosing() {
            field.forceActiveFocus()
            Menus.openAt(Qt.point(100, 100), window.items())
            shownMenu()
            mouseClick(entry("Make active"))
            verify(Menus.open, "a disabled item does nothing")
            compare(window.ran, [])
            mouseClick(entry("Rename…"))
            verify(!Menus.open)
            compare(window.ran, [["rename", false]])
            verify(field.activeFocus)
            compare(window.contentPresses, 0, "presses on the menu stay on it")
        }

        function test_itemsShowAsGiven() {
            Menus.openAt(Qt.point(100, 100), window.items())
            shownMenu()
            const del = entry("Delete")
            verify(Qt.colorEqual(del.tint, Theme.danger))
            verify(Qt.colorEqual(entry("Open").tint, Theme.text))
            verify(entry("Make active").opacity < 1)
            // The trailing separator is dropped.
            compare(rows().map(row => row.isItem ? row.button.text : "-"),
                    ["Open", "Make active", "-", "Rename…", "-", "Delete"])
        }

        function test_closesOutside_data() {
            return [
                {tag: "left press outside", how: "press", button: Qt.LeftButton},
                {tag: "right press outside", how: "press", button: Qt.RightButton},
                {tag: "wheel", how: "wheel"},
                {tag: "window resized", how: "resize"},
                {tag: "back action", how: "back"},
            ]
        }

        function test_closesOutside(data) {
            Menus.openAt(Qt.point(300, 300), window.items())
            shownMenu()
            if (data.how === "press") {
                mousePress(window, 50, 500, data.button)
                mouseRelease(window, 50, 500, data.button)
                compare(window.contentPresses, 1, "the press still reaches the content")
            } else if (data.how === "wheel") {
                mouseWheel(window, 50, 500, 0, -120)
            } else if (data.how === "resize") {
                window.Window.window.width = window.Window.window.width + 10
            } else {
                verify(BackStack.run())
            }
            tryVerify(() => !Menus.open, 1000, "closed")
            verify(!menu().visible)
            if (data.how === "resize")
                window.Window.window.width = window.Window.window.width - 10
        }
    }
}
