// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtTest

TestCase {
    id: testCase

    name: "Frame"
    width: 1100
    height: 720
    visible: true
    when: windowShown

    function init() {
        UiState.workspace = "device"
        UiState.devicePage = "live"
        UiState.deviceMenu = true
        LayoutState.setWindowWidth(1100)
    }

    function makeFrame() {
        const frame = Qt.createComponent("qrc:/Velmora/Shell/AppRoot.qml")
        verify(frame.status === Component.Ready, frame.errorString())
        const root = createTemporaryObject(frame, testCase, { width: testCase.width, height: testCase.height })
        verify(root)
        return root
    }

    function shown(item) {
        for (let at = item; at; at = at.parent) {
            if (!at.visible)
                return false
        }
        return true
    }

    function page(root) {
        return findChild(root, "page").item
    }

    function test_narrowingSwitchesToTheCompactLayoutAtOnce() {
        const root = makeFrame()
        verify(shown(findChild(root, "brandAndSwitch")))
        verify(!shown(findChild(root, "workspaceTabs")))
        verify(shown(findChild(root, "sideNav")))
        verify(!shown(findChild(root, "pageList")))

        LayoutState.setWindowWidth(760)
        verify(!shown(findChild(root, "brandAndSwitch")))
        verify(shown(findChild(root, "workspaceTabs")))
        verify(shown(findChild(root, "pageList")))
        verify(!shown(findChild(root, "sideNav")))
        verify(!shown(findChild(root, "pageHead")))

        // A chosen page replaces the list and shows its head with the back button.
        UiState.go("firmware")
        verify(!shown(findChild(root, "pageList")))
        verify(shown(findChild(root, "pageHead")))
        compare(page(root).objectName, "needDevice")
    }

    function test_goFromStorageOpensThePageDirectly() {
        LayoutState.setWindowWidth(390)
        const root = makeFrame()
        UiState.workspace = "storage"
        compare(findChild(root, "workspace").item.objectName, "storageWorkspace")
        UiState.go("params", "probes")
        verify(findChild(root, "workspace").item.objectName !== "storageWorkspace")
        verify(shown(findChild(root, "pageHead")))
        verify(!shown(findChild(root, "pageList")))
        UiState.focus = null
    }

    // A user switching away and back finds the page and the workspace as left.
    function test_shownPagesAndWorkspacesAreKeptWhileHidden() {
        const root = makeFrame()
        UiState.go("live")
        const live = page(root)
        UiState.go("settings")
        verify(page(root) !== live)
        UiState.go("live")
        compare(page(root), live)

        const device = findChild(root, "workspace").item
        UiState.workspace = "storage"
        const storage = findChild(root, "workspace").item
        verify(storage !== device)
        UiState.workspace = "device"
        compare(findChild(root, "workspace").item, device)
        UiState.workspace = "storage"
        compare(findChild(root, "workspace").item, storage)
        UiState.workspace = "device"
    }

    function test_unknownPageShowsLive() {
        const root = makeFrame()
        const workspace = findChild(root, "workspace").item
        UiState.devicePage = "bogus"
        compare(workspace.current.id, "live")
        compare(page(root).objectName, "needDevice")
    }

    function test_keyboardMovesBetweenWorkspacesAndPages() {
        const root = makeFrame()
        const nav = findChild(root, "sideNav")
        // Tab reaches the workspace switch first, then the page buttons.
        let target = null
        for (let i = 0; i < 20 && !target; ++i) {
            keyClick(Qt.Key_Tab)
            const item = root.Window.activeFocusItem
            if (item && item.text === I18n.t("nav.settings"))
                target = item
        }
        verify(target, "the settings page button takes keyboard focus")
        keyClick(Qt.Key_Space)
        compare(UiState.devicePage, "settings")
        verify(nav.visible)
    }
}
