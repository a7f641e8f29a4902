// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell

// The header's device badge and its details popup over the real connection
// manager and the demo gauge.
Item {
    id: root

    width: 900
    height: 700

    Component {
        id: badgeComponent

        DeviceBadge {
            x: 300
            y: 10
        }
    }

    TestCase {
        name: "DeviceBadge"
        when: windowShown

        function connect() {
            ConnectionMenu.refreshPorts()
            tryVerify(() => ConnectionMenu.serialCandidates.some(entry => entry.id === "demo"))
            ConnectionMenu.connectTo("demo")
            tryVerify(() => Connection.connected)
        }

        function cleanup() {
            ConnectionMenu.disconnectDevice()
            tryVerify(() => !Connection.connected)
            LayoutState.setWindowWidth(1100)
        }

        // The texts of the items named `name` under `item`, in order.
        function texts(item, name) {
            let found = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === name)
                    found.push(child.text)
                found = found.concat(texts(child, name))
            }
            return found
        }

        function openDetails(badge) {
            mouseClick(badge)
            tryVerify(() => badge.popup.opened)
            return badge.popup
        }

        function test_shownWhileConnected() {
            const badge = createTemporaryObject(badgeComponent, root)
            verify(!badge.visible)
            connect()
            tryVerify(() => badge.visible)
            compare(findChild(badge, "model").text, Connection.identity.device)
            verify(findChild(badge, "serial").visible)
            tryVerify(() => findChild(badge, "battery").visible)
            verify(!findChild(badge, "bootloader").visible)

            LayoutState.setWindowWidth(390)
            verify(!findChild(badge, "serial").visible)
            verify(!findChild(badge, "fw").visible)
            verify(findChild(badge, "model").visible)
        }

        function test_popupShowsRowsAndClosesEveryWay() {
            const badge = createTemporaryObject(badgeComponent, root)
            connect()
            tryVerify(() => badge.visible)
            const popup = openDetails(badge)
            compare(popup.title, I18n.t("device.details"))
            const labels = texts(popup.contentItem, "rowLabel")
            const values = texts(popup.contentItem, "rowValue")
            compare(labels.length, DeviceSummary.rows.length)
            compare(labels[1], "SN")
            compare(values[1], Connection.identity.serialId)
            verify(labels.indexOf(I18n.t("service.usbDrive")) >= 0)
            verify(findChild(popup.contentItem, "refreshInfo").visible)

            mouseClick(badge) // the badge toggles
            tryVerify(() => !popup.opened)

            openDetails(badge)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.opened)
            // The focus comes back to the badge, whose Enter opens the details again.
            verify(badge.activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => popup.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.opened)
            verify(badge.activeFocus)

            openDetails(badge)
            verify(BackStack.run())
            tryVerify(() => !popup.opened)

            openDetails(badge)
            mouseClick(root, 20, root.height - 20) // outside
            tryVerify(() => !popup.opened)
            verify(!BackStack.can)

            openDetails(badge)
            ConnectionMenu.disconnectDevice()
            tryVerify(() => !popup.opened)
            verify(!badge.visible)
            verify(!BackStack.can)
        }
    }
}
