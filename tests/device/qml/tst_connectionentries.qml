// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Shell

// The connection menu's entries from the keyboard, over the demo gauge's entry.
Item {
    id: root

    width: 800
    height: 600

    Component {
        id: controlComponent

        ConnectionControl {
            x: 400
            y: 10
        }
    }

    TestCase {
        name: "ConnectionEntries"
        when: windowShown

        function cleanup() {
            ConnectionMenu.close()
            ConnectionMenu.disconnectDevice()
            tryVerify(() => !Connection.connected)
        }

        function test_keyConnectsTheFocusedEntry_data() {
            return [
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter }
            ]
        }

        function test_keyConnectsTheFocusedEntry(data) {
            const control = createTemporaryObject(controlComponent, root)
            ConnectionMenu.toggle()
            tryVerify(() => control.menu && control.menu.opened)
            tryVerify(() => findChild(control.menu.contentItem, "entry-demo") !== null)
            const entry = findChild(control.menu.contentItem, "entry-demo")
            entry.forceActiveFocus(Qt.TabFocusReason)
            verify(entry.activeFocus)
            keyClick(data.key)
            tryVerify(() => Connection.connected)
        }
    }
}
