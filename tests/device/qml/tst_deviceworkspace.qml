// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell

// The device pages in the workspace's scrolling area, over the demo gauge.
Item {
    id: root

    width: 900
    height: 480

    Component {
        id: workspaceComponent

        DeviceWorkspace {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "DeviceWorkspace"
        when: windowShown

        function init() {
            LayoutState.setWindowWidth(root.width)
            ConnectionMenu.refreshPorts()
            tryVerify(() => ConnectionMenu.serialCandidates.some(entry => entry.id === "demo"))
            ConnectionMenu.connectTo("demo")
            tryVerify(() => Connection.connected)
            Params.ensureLoaded()
            tryVerify(() => Params.loaded)
        }

        function cleanup() {
            ConnectionMenu.disconnectDevice()
            tryVerify(() => !Connection.connected)
            UiState.go("live")
        }

        // Tab moves along the side navigation and Enter opens the focused page.
        function test_enterOpensTheFocusedPage() {
            UiState.go("live")
            const workspace = createTemporaryObject(workspaceComponent, root)
            mouseClick(findChild(workspace, "nav-params"))
            compare(UiState.devicePage, "params")
            keyClick(Qt.Key_Tab)
            verify(findChild(workspace, "nav-settings").activeFocus)
            keyClick(Qt.Key_Return)
            compare(UiState.devicePage, "settings")
        }

        function test_wheelReachesThePageEnd_data() {
            return [
                { tag: "settings: the dangerous actions", page: "settings", last: "dangerZone" },
                { tag: "params: the last parameters card", page: "params", last: "group-tol" }
            ]
        }

        function test_wheelReachesThePageEnd(data) {
            UiState.go(data.page)
            const workspace = createTemporaryObject(workspaceComponent, root)
            const area = findChild(workspace, "pageArea")
            const last = findChild(workspace, data.last)
            verify(last)
            tryVerify(() => last.height > 0 && area.contentHeight > area.height)
            const flickable = area.contentItem
            for (let turn = 0; turn < 60; ++turn)
                mouseWheel(area, area.width / 2, area.height / 2, 0, -120)
            tryVerify(() => !flickable.moving)
            const end = last.mapToItem(area, 0, last.height).y
            verify(end <= area.height, "the end of " + data.last + " at " + end + " stays below the view")
        }
    }
}
