// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Shell
import Velmora.Storage
import "storagefixtures.js" as Fixtures

// The tree over a folder source and the demo gauge: rows, sections, menus and the
// project dialogs.
Item {
    id: root

    width: 400
    height: 700

    Component {
        id: treeComponent

        StorageTree {
            anchors.fill: parent
        }
    }

    // The tree between two other Tab stops, with the window's menu host.
    Component {
        id: framedTreeComponent

        Item {
            property alias tree: framedTree

            anchors.fill: parent

            Column {
                anchors.fill: parent

                Rectangle {
                    objectName: "before"
                    width: 20
                    height: 20
                    activeFocusOnTab: true
                }
                StorageTree {
                    id: framedTree

                    width: parent.width
                    height: 600
                }
                Rectangle {
                    objectName: "after"
                    width: 20
                    height: 20
                    activeFocusOnTab: true
                }
            }

            ContextMenuHost {
                anchors.fill: parent
            }
        }
    }

    TestCase {
        name: "StorageTree"
        when: windowShown

        function cleanupTestCase() {
            tryVerify(Fixtures.reset(Storage, Menus, Dialogs))
        }

        function init() {
            I18n.setLocale("en")
            if (Connection.connected)
                ConnectionMenu.disconnectDevice()
            tryVerify(() => !Connection.connected)
            tryVerify(Fixtures.reset(Storage, Menus, Dialogs))
            fixture.removeDir("data/site")
        }

        // data/site: the root with nothing, "Line 7" with two points files and an A-scan.
        function openSite(tree) {
            fixture.put("data/site/Line 7/0001.csv", Fixtures.points(2))
            fixture.put("data/site/Line 7/0002.csv", Fixtures.points(1))
            fixture.put("data/site/Line 7/a-scan/240131123456.scan", "\0\0\0\0")
            fixture.scriptFolder("data/site")
            Storage.openFolderQml()
            tryVerify(() => findChild(tree, "project:Line 7"))
            return Fixtures.folderSource(Storage)
        }

        function click(item, button) {
            mouseClick(Fixtures.settle(this, item), item.width / 2, item.height / 2, button || Qt.LeftButton)
        }

        function openMenu(row) {
            click(findChild(row, "actionsButton"))
            verify(Menus.open)
        }

        function test_projectsAndSections() {
            const tree = createTemporaryObject(treeComponent, root)
            const source = openSite(tree)
            const project = findChild(tree, "project:Line 7")
            verify(findChild(tree, "project:").visible) // the root, "No project"
            compare(findChild(findChild(tree, "project:"), "label").text, "No project")
            I18n.setLocale("uk")
            compare(findChild(findChild(tree, "project:"), "label").text, "Без проєкту")
            I18n.setLocale("en")
            verify(!findChild(tree, "section:Line 7:metr"))

            click(findChild(project, "label"))
            tryVerify(() => findChild(tree, "section:Line 7:metr"))
            const points = findChild(tree, "section:Line 7:metr")
            compare(findChild(points, "badge").text, "2")
            compare(findChild(findChild(tree, "section:Line 7:a"), "badge").text, "1")
            // The A-scans' menu offers only the PDF report.
            compare(tree.sectionMenu(Fixtures.folderSource(Storage), { name: "Line 7", a: 1 }, "a").map(item => item.label),
                    ["PDF — inspection report…"])

            click(findChild(points, "label"))
            tryCompare(Storage.files, "length", 2)
            compare(Storage.selection.project, "Line 7")
            compare(Storage.selection.kind, "metr")
            verify(points.selected)

            // From the keyboard: Enter selects a section, the Menu key opens the row's menu.
            const bscans = findChild(tree, "section:Line 7:b")
            bscans.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(Storage.selection, "kind", "b")
            keyClick(Qt.Key_Menu)
            compare(Fixtures.menuLabels(Menus), ["Export to XLSX — one workbook…",
                                                 "Export to XLSX — separate files to a folder…",
                                                 "PDF — inspection report…"])
            Menus.close()

            // The source's triangle closes its block.
            click(findChild(findChild(tree, "source:" + source.id), "toggle"))
            tryVerify(() => !findChild(tree, "project:Line 7"))
        }

        // A click that arrives with the pointer lands on what the row showed: the
        // hidden tools take it only once they are shown in their place.
        function test_hiddenToolsTakeNoClick() {
            const tree = createTemporaryObject(treeComponent, root)
            openSite(tree)
            const project = Fixtures.settle(this, findChild(tree, "project:Line 7"))
            const expanded = project.expanded
            const rename = findChild(project, "renameProjectButton")
            mouseMove(tree, tree.width / 2, tree.height - 5)
            verify(!rename.visible)
            const toggle = findChild(project, "toggle")
            // The pointer arrives and clicks at once, as a quick hand (or xdotool) does.
            mouseMove(toggle, toggle.width / 2, toggle.height / 2)
            mouseClick(toggle, toggle.width / 2, toggle.height / 2)
            verify(!Dialogs.current)
            tryCompare(project, "expanded", !expanded)

            // Shown, they work.
            tryVerify(() => rename.visible && rename.enabled)
            mouseClick(Fixtures.settle(this, rename))
            compare(Dialogs.current.title, "Rename project")
            Dialogs.close(false)
            if (project.expanded)
                mouseClick(toggle)
        }

        // One Tab stop for the whole tree; the arrows move, open and close.
        function test_keyboard() {
            const frame = createTemporaryObject(framedTreeComponent, root)
            const tree = frame.tree
            const source = openSite(tree)
            const focused = () => Window.window.activeFocusItem.objectName
            const sourceRow = "source:" + source.id

            findChild(frame, "before").forceActiveFocus()
            keyClick(Qt.Key_Tab)
            compare(focused(), sourceRow)
            keyClick(Qt.Key_Tab)
            compare(focused(), "after")
            keyClick(Qt.Key_Backtab)
            compare(focused(), sourceRow)
            keyClick(Qt.Key_Backtab)
            compare(focused(), "before")
            keyClick(Qt.Key_Tab)

            compare(tree.rows().map(row => row.objectName), [sourceRow, "project:", "project:Line 7"])
            keyClick(Qt.Key_End)
            compare(focused(), "project:Line 7")
            keyClick(Qt.Key_Right)
            tryVerify(() => findChild(tree, "section:Line 7:metr"))
            compare(focused(), "project:Line 7")
            keyClick(Qt.Key_Right)
            compare(focused(), "section:Line 7:metr")
            keyClick(Qt.Key_Down)
            compare(focused(), "section:Line 7:a")
            keyClick(Qt.Key_Space)
            tryCompare(Storage.selection, "kind", "a")
            keyClick(Qt.Key_Left)
            compare(focused(), "project:Line 7")
            keyClick(Qt.Key_Left)
            tryVerify(() => !findChild(tree, "section:Line 7:metr"))
            keyClick(Qt.Key_Up)
            compare(focused(), "project:")
            keyClick(Qt.Key_Home)
            compare(focused(), sourceRow)

            // The row's menu from the keyboard; Escape gives the focus back.
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_F10, Qt.ShiftModifier)
            verify(Menus.open)
            compare(Fixtures.menuLabels(Menus).slice(-2), ["Rename…", "Delete"])
            keyClick(Qt.Key_Escape)
            verify(!Menus.open)
            tryCompare(Window.window.activeFocusItem, "objectName", "project:Line 7")

            // Leaving and coming back lands on the row last focused.
            keyClick(Qt.Key_Tab)
            compare(focused(), "after")
            keyClick(Qt.Key_Backtab)
            compare(focused(), "project:Line 7")
        }

        function test_folderMenus() {
            const tree = createTemporaryObject(treeComponent, root)
            const source = openSite(tree)
            const sourceRow = findChild(tree, "source:" + source.id)
            click(sourceRow, Qt.RightButton)
            compare(Fixtures.menuLabels(Menus), ["New project…", "Refresh", "Close folder"])
            Menus.close()

            openMenu(findChild(tree, "project:Line 7"))
            compare(Fixtures.menuLabels(Menus), ["Export points to XLSX — one workbook…",
                                                 "Export points to XLSX — separate files to a folder…",
                                                 "Rename…", "Delete"])
            verify(!Fixtures.menuItem(Menus, "Export points to XLSX — one workbook…").disabled)
            Menus.close()

            // The root: no rename or delete, and no points to export.
            openMenu(findChild(tree, "project:"))
            compare(Fixtures.menuLabels(Menus).length, 2)
            verify(Fixtures.menuItem(Menus, "Export points to XLSX — one workbook…").disabled)
        }

        function test_projectDialogs() {
            const tree = createTemporaryObject(treeComponent, root)
            const source = openSite(tree)

            openMenu(findChild(tree, "source:" + source.id))
            Fixtures.menuItem(Menus, "New project…").action()
            compare(Dialogs.current.title, "New project")
            compare(Dialogs.current.value, "0001")
            verify(Dialogs.close("Line 8"))
            tryVerify(() => findChild(tree, "section:Line 8:metr")) // created open
            verify(fixture.exists("data/site/Line 8"))

            openMenu(findChild(tree, "project:Line 8"))
            Fixtures.menuItem(Menus, "Rename…").action()
            compare(Dialogs.current.title, "Rename project")
            compare(Dialogs.current.value, "Line 8")
            verify(Dialogs.close("Line 9"))
            tryVerify(() => findChild(tree, "project:Line 9"))
            verify(!fixture.exists("data/site/Line 8"))

            openMenu(findChild(tree, "project:Line 9"))
            Fixtures.menuItem(Menus, "Delete").action()
            compare(Dialogs.current.title, "Delete project?")
            verify(Dialogs.current.danger)
            verify(Dialogs.current.text.includes("“Line 9”"))
            Dialogs.close(true)
            tryVerify(() => !findChild(tree, "project:Line 9"))
            verify(!fixture.exists("data/site/Line 9"))
        }

        function test_namesStayInsideTheFolder() {
            const tree = createTemporaryObject(treeComponent, root)
            const source = openSite(tree)
            openMenu(findChild(tree, "source:" + source.id))
            Fixtures.menuItem(Menus, "New project…").action()
            verify(!Dialogs.close("../outside"))
            verify(Dialogs.validate("../outside") !== "")
            Dialogs.close(false)
            // Past the dialog, the host refuses a path out of the folder as well.
            Storage.createProjectQml(source.id, "../outside")
            tryVerify(() => !!Storage.error)
            verify(!fixture.exists("data/outside"))
            compare(fixture.entries("data/site"), ["Line 7"])
        }

        function test_gaugeRows() {
            const tree = createTemporaryObject(treeComponent, root)
            ConnectionMenu.refreshPorts()
            tryVerify(() => ConnectionMenu.serialCandidates.some(entry => entry.id === "demo"))
            ConnectionMenu.connectTo("demo")
            tryVerify(() => !!findChild(tree, "source:device"), 10000)
            compare(Storage.sources[0].id, "device")
            tryVerify(() => (Storage.projects["device"] || []).length > 0)

            openMenu(findChild(tree, "source:device"))
            verify(Fixtures.menuItem(Menus, "Save everything to PC…"))
            Menus.close()

            const projects = Storage.projects["device"]
            const current = projects.find(project => project.current)
            const other = projects.find(project => !project.current && project.name !== "")
            verify(findChild(findChild(tree, "project:" + current.name), "marker").visible)
            verify(!findChild(findChild(tree, "project:" + other.name), "marker").visible)
            openMenu(findChild(tree, "project:" + other.name))
            compare(Fixtures.menuLabels(Menus).slice(0, 2), ["Make current on the device", "Save project to PC…"])
            Menus.close()
            openMenu(findChild(tree, "project:" + current.name))
            compare(Fixtures.menuLabels(Menus)[0], "Save project to PC…")
            Menus.close()

            ConnectionMenu.disconnectDevice()
            tryVerify(() => !findChild(tree, "source:device"))
        }
    }
}
