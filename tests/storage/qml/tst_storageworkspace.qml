// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Shell
import Velmora.Storage
import "storagefixtures.js" as Fixtures

// The workspace over a folder source in a temporary folder: the start panel, the
// folder's tree, the lines at the top, the column widths and the narrow page.
Item {
    id: root

    width: 1224
    height: 800

    Component {
        id: workspaceComponent

        StorageWorkspace {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        name: "StorageWorkspace"
        when: windowShown

        function cleanupTestCase() {
            tryVerify(Fixtures.reset(Storage, Menus, Dialogs))
        }

        function init() {
            root.width = 1224
            I18n.setLocale("en")
            tryVerify(Fixtures.reset(Storage, Menus, Dialogs))
            Storage.setColumnWidths(260, 440)
        }

        // Opens data/site (one project, three points files) and selects its points.
        function openSite(workspace) {
            fixture.put("data/site/Line 7/0001.csv", Fixtures.points(2))
            fixture.put("data/site/Line 7/0002.csv", Fixtures.points(1))
            fixture.scriptFolder("data/site")
            Storage.openFolderQml()
            tryVerify(() => findChild(workspace, "project:Line 7"))
            return Fixtures.folderSource(Storage)
        }

        function selectPoints(source) {
            Storage.selectQml(source.id, "Line 7", "metr")
            tryCompare(Storage.files, "length", 2)
        }

        function test_startPanelThenTree() {
            const workspace = createTemporaryObject(workspaceComponent, root)
            verify(findChild(workspace, "startPanel").visible)
            verify(!findChild(workspace, "columns").visible)

            fixture.put("data/site/Line 7/0001.csv", Fixtures.points(2))
            fixture.scriptFolder("data/site")
            mouseClick(findChild(workspace, "startOpenFolder"))
            tryVerify(() => findChild(workspace, "project:Line 7"))
            verify(!findChild(workspace, "startPanel").visible)
            verify(findChild(workspace, "pickSection").visible)
            // The folder's hint stays closed once closed.
            const hint = findChild(workspace, "mscHint")
            verify(hint.visible)
            mouseClick(Fixtures.settle(this, findChild(hint, "closeButton")))
            verify(!hint.visible)
        }

        function test_lines() {
            const workspace = createTemporaryObject(workspaceComponent, root)
            selectPoints(openSite(workspace))
            Storage.openFileQml("missing.csv")
            const error = findChild(workspace, "errorLine")
            tryVerify(() => error.visible)
            compare(findChild(error, "lineText").text, Storage.error)
            mouseClick(Fixtures.settle(this, findChild(error, "closeButton")))
            verify(Storage.error === null || Storage.error === undefined)
            verify(!error.visible)
            verify(!findChild(workspace, "noticeLine").visible)
            verify(!findChild(workspace, "taskLine").visible)
            const banner = findChild(workspace, "mscBanner")
            verify(!banner.visible)
            Storage.mscBlocked = true
            verify(banner.visible)
            Storage.mscBlocked = false
            verify(!banner.visible)
        }

        // A saved workbook's notice names its path, and its button opens the folder.
        function test_noticeOpensTheFolder() {
            const workspace = createTemporaryObject(workspaceComponent, root)
            const source = openSite(workspace)
            fixture.makeDir("out")
            fixture.scriptSaveFile("out/Line 7.xlsx")
            Storage.exportXlsxNotifyQml({ sourceId: source.id, prj: "Line 7", kind: "metr", mode: "book" })
            const notice = findChild(workspace, "noticeLine")
            tryVerify(() => notice.visible)
            verify(findChild(notice, "lineText").text.endsWith(" → " + fixture.path("out/Line 7.xlsx")))
            const open = findChild(notice, "actionButton")
            compare(open.text, "Show folder")
            const before = fixture.launched().length
            mouseClick(Fixtures.settle(this, open))
            tryVerify(() => fixture.launched().length === before + 1)
            compare(fixture.launched()[before], "file://" + fixture.path("out"))
            verify(!Storage.error)
        }

        function test_columnWidths_data() {
            return [
                { tag: "files stored too wide", width: 1224, tree: 260, files: 5000, shownTree: 260, shownFiles: 610 },
                { tag: "defaults", width: 1224, tree: 260, files: 440, shownTree: 260, shownFiles: 440 },
                { tag: "tree stored too wide", width: 1224, tree: 5000, files: 440, shownTree: 630, shownFiles: 240 },
                { tag: "just wide", width: 924, tree: 260, files: 440, shownTree: 260, shownFiles: 310 }
            ]
        }

        function test_columnWidths(data) {
            root.width = data.width
            const workspace = createTemporaryObject(workspaceComponent, root)
            openSite(workspace)
            Storage.setColumnWidths(data.tree, data.files)
            tryCompare(findChild(workspace, "treeColumn"), "width", data.shownTree)
            tryCompare(findChild(workspace, "filesColumn"), "width", data.shownFiles)
            verify(findChild(workspace, "contentColumn").visible)
        }

        function test_splitterKeys() {
            const workspace = createTemporaryObject(workspaceComponent, root)
            openSite(workspace)
            const splitter = findChild(workspace, "treeSplitter")
            splitter.forceActiveFocus()
            keyClick(Qt.Key_Right, Qt.ShiftModifier)
            compare(Storage.treeWidth, 324)
            compare(Storage.filesWidth, 440)
            tryCompare(findChild(workspace, "treeColumn"), "width", 324)
            keyClick(Qt.Key_Left)
            compare(Storage.treeWidth, 308)
            keyClick(Qt.Key_Home)
            compare(Storage.treeWidth, 260)
        }

        function test_splitterDrag() {
            const workspace = createTemporaryObject(workspaceComponent, root)
            openSite(workspace)
            const splitter = findChild(workspace, "filesSplitter")
            // Workspace coordinates: the splitter moves with the drag.
            const start = splitter.mapToItem(workspace, splitter.width / 2, splitter.height / 2)
            mousePress(workspace, start.x, start.y)
            mouseMove(workspace, start.x + 30, start.y)
            mouseMove(workspace, start.x + 60, start.y)
            // Shown while dragging, stored on release.
            tryCompare(findChild(workspace, "filesColumn"), "width", 500)
            compare(Storage.filesWidth, 440)
            mouseRelease(workspace, start.x + 60, start.y)
            compare(Storage.filesWidth, 500)
            compare(Storage.treeWidth, 260)
            mouseDoubleClickSequence(splitter, splitter.width / 2, splitter.height / 2)
            compare(Storage.filesWidth, 440)
        }

        // The progress line's Cancel shows only while an export runs and stops it.
        function test_cancelTask() {
            const workspace = createTemporaryObject(workspaceComponent, root)
            const source = openSite(workspace)
            const cancel = findChild(workspace, "taskCancel")
            verify(!cancel.visible)
            let shownWhileRunning = false
            const cancelAfterFirst = () => {
                if (Storage.task && Storage.task.done === 1) {
                    shownWhileRunning = cancel.visible
                    cancel.clicked()
                }
            }
            Storage.taskChanged.connect(cancelAfterFirst)
            fixture.makeDir("data/out")
            fixture.scriptFolder("data/out")
            Storage.exportXlsxNotifyQml({ sourceId: source.id, prj: "Line 7", kind: "metr", mode: "files" })
            tryCompare(Storage, "notice", "Stopped: 1 of 2 files written.")
            Storage.taskChanged.disconnect(cancelAfterFirst)
            verify(shownWhileRunning)
            verify(!cancel.visible)
            verify(!Storage.busy)
            compare(fixture.entries("data/out"), ["0001.xlsx"])
        }

        function test_narrowBackOrder() {
            root.width = 923
            const workspace = createTemporaryObject(workspaceComponent, root)
            const source = openSite(workspace)
            const tree = findChild(workspace, "treeColumn")
            const files = findChild(workspace, "filesColumn")
            const content = findChild(workspace, "contentColumn")
            verify(tree.visible && !files.visible && !content.visible)
            verify(!findChild(workspace, "treeSplitter").visible)
            selectPoints(source)
            Storage.openFileQml("0001.csv")
            tryVerify(() => content.visible)
            verify(!tree.visible && !files.visible)

            UiState.workspace = "storage"
            verify(BackStack.run())
            verify(files.visible && !content.visible)
            verify(BackStack.run())
            verify(tree.visible && !files.visible)

            // The columns' own Back buttons step the same way.
            selectPoints(source)
            verify(files.visible)
            mouseClick(Fixtures.settle(this, findChild(files, "backButton")))
            verify(tree.visible)
        }
    }
}
