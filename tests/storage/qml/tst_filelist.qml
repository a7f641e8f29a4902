// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Shell
import Velmora.Storage
import "storagefixtures.js" as Fixtures

// The file table over a folder section: order, ticks, toolbar, the file menu for
// one or several files, the hidden columns and the file dialogs.
Item {
    id: root

    width: 700
    height: 600

    Component {
        id: listComponent

        FileList {
            anchors.fill: parent
            columnWidth: 700
        }
    }

    Component {
        id: narrowListComponent

        FileList {
            width: 300
            height: 400
            columnWidth: 300
        }
    }

    TestCase {
        name: "FileList"
        when: windowShown

        function cleanupTestCase() {
            tryVerify(Fixtures.reset(Storage, Menus, Dialogs))
        }

        function init() {
            I18n.setLocale("en")
            tryVerify(Fixtures.reset(Storage, Menus, Dialogs))
            fixture.removeDir("data/site")
        }

        // data/site/Line 7 with `names` as points files, one more record each, opened and selected.
        function openPoints(names) {
            names.forEach((name, i) => fixture.put("data/site/Line 7/" + name, Fixtures.points(i + 1)))
            fixture.makeDir("data/site/Line 7/b-scan")
            fixture.scriptFolder("data/site")
            Storage.openFolderQml()
            tryVerify(() => !!Fixtures.folderSource(Storage))
            const source = Fixtures.folderSource(Storage)
            tryVerify(() => (Storage.projects[source.id] || []).length === 2)
            Storage.selectQml(source.id, "Line 7", "metr")
            tryCompare(Storage.files, "length", names.length)
            return source
        }

        function rowNames(list) {
            return findChild(list, "fileRows").model.map(file => file.name)
        }

        // The file's row, once the table has made it.
        function row(list, name) {
            tryVerify(() => !!findChild(list, "file:" + name))
            return findChild(list, "file:" + name)
        }

        function click(item, button) {
            mouseClick(Fixtures.settle(this, item), item.width / 2, item.height / 2, button || Qt.LeftButton)
        }

        // The two items show the same pixels in the window's image.
        function drawnAlike(image, a, b) {
            const at = a.mapToItem(root, 0, 0)
            const bt = b.mapToItem(root, 0, 0)
            for (let y = 0; y < a.height; ++y) {
                for (let x = 0; x < a.width; ++x) {
                    if (!Qt.colorEqual(image.pixel(at.x + x, at.y + y), image.pixel(bt.x + x, bt.y + y)))
                        return false
                }
            }
            return true
        }

        // Narrow, names that differ only at their end still look different.
        function test_narrowNamesStayApart() {
            openPoints(["240131123456.csv", "240131123457.csv"])
            const list = createTemporaryObject(narrowListComponent, root)
            const first = findChild(row(list, "240131123456.csv"), "fileName")
            const second = findChild(row(list, "240131123457.csv"), "fileName")
            Fixtures.settle(this, first)
            Fixtures.settle(this, second)
            tryVerify(() => first.truncated && second.truncated)
            verify(!drawnAlike(grabImage(root), first, second))
            compare(row(list, "240131123456.csv").Accessible.name, "240131123456.csv")
        }

        function test_sorting() {
            openPoints(["file10.csv", "file1.csv", "file2.csv"]) // 1, 2 and 3 records
            const list = createTemporaryObject(listComponent, root)
            compare(rowNames(list), ["file1.csv", "file2.csv", "file10.csv"])
            compare(findChild(list, "heading:name").text, "Name ▲")

            click(findChild(list, "heading:records"))
            compare(rowNames(list), ["file2.csv", "file1.csv", "file10.csv"])
            compare(findChild(list, "heading:records").text, "Records ▼")
            compare(findChild(list, "heading:name").text, "Name")

            click(findChild(list, "heading:records"))
            compare(rowNames(list), ["file10.csv", "file1.csv", "file2.csv"])
            click(findChild(list, "heading:name"))
            compare(rowNames(list), ["file1.csv", "file2.csv", "file10.csv"])
            click(findChild(list, "heading:name"))
            compare(rowNames(list), ["file10.csv", "file2.csv", "file1.csv"])
        }

        function test_ticksAndToolbar() {
            openPoints(["1.csv", "2.csv", "3.csv"])
            const list = createTemporaryObject(listComponent, root)
            const selectAll = findChild(list, "selectAll")
            click(selectAll)
            compare(Storage.checked.length, 3)
            verify(selectAll.checked)
            click(selectAll)
            compare(Storage.checked.length, 0)
            verify(findChild(list, "newFileButton").visible)
            verify(!findChild(list, "deleteButton").visible)

            click(findChild(row(list, "1.csv"), "tick"))
            compare(Storage.checked, ["1.csv"])
            verify(findChild(list, "renameButton").visible)
            compare(findChild(list, "xlsxBookButton").text, "XLSX (1)")
            verify(!findChild(list, "xlsxFilesButton").visible)
            verify(!findChild(list, "makeActiveButton").visible) // not on the gauge
            compare(findChild(list, "deleteButton").text, "Delete (1)")

            click(findChild(row(list, "3.csv"), "tick"))
            compare(Storage.checked, ["1.csv", "3.csv"])
            verify(!findChild(list, "renameButton").visible)
            compare(findChild(list, "xlsxFilesButton").text, "XLSX to folder (2)")
            compare(findChild(list, "deleteButton").text, "Delete (2)")
        }

        function test_fileMenu() {
            openPoints(["1.csv", "2.csv", "3.csv"])
            const list = createTemporaryObject(listComponent, root)
            Storage.checked = ["1.csv", "2.csv"]

            click(row(list, "2.csv"), Qt.RightButton)
            compare(Fixtures.menuLabels(Menus), ["Open", "Export selected (2) to XLSX — one workbook…",
                                                 "Export selected (2) to XLSX — separate files to a folder…",
                                                 "Delete (2)"])
            Menus.close()

            // A file outside the ticked ones: its menu alone.
            click(findChild(row(list, "3.csv"), "fileActions"))
            compare(Fixtures.menuLabels(Menus), ["Open", "Rename…", "Save to PC…", "Export to XLSX…", "Delete"])
            Fixtures.menuItem(Menus, "Open").action()
            tryVerify(() => !!Storage.open && Storage.open.name === "3.csv")
            verify(row(list, "3.csv").opened)

            // From the keyboard: Enter opens, the Menu key opens the menu.
            row(list, "1.csv").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => !!Storage.open && Storage.open.name === "1.csv")
            keyClick(Qt.Key_Menu)
            compare(Fixtures.menuLabels(Menus)[3], "Delete (2)")
        }

        function test_hiddenColumns_data() {
            return [
                { tag: "441", width: 441, size: true, records: true },
                { tag: "440", width: 440, size: false, records: true },
                { tag: "341", width: 341, size: false, records: true },
                { tag: "340", width: 340, size: false, records: false }
            ]
        }

        function test_hiddenColumns(data) {
            openPoints(["1.csv"])
            const list = createTemporaryObject(listComponent, root)
            list.columnWidth = data.width
            compare(findChild(list, "heading:size").visible, data.size)
            compare(findChild(list, "heading:records").visible, data.records)
            compare(findChild(row(list, "1.csv"), "size").visible, data.size)
            compare(findChild(row(list, "1.csv"), "records").visible, data.records)
        }

        function test_scansAndEmptySections() {
            const source = openPoints(["1.csv"])
            const list = createTemporaryObject(listComponent, root)
            compare(findChild(list, "heading:time").text, "Modified")
            Storage.selectQml(source.id, "Line 7", "b")
            tryCompare(findChild(list, "emptyText"), "text", "No files.")
            verify(findChild(list, "emptyText").visible)
            compare(findChild(list, "heading:time").text, "Created")
            verify(!findChild(list, "heading:records").visible)
            verify(!findChild(list, "newFileButton").visible)
        }

        function test_deleteTenFiles() {
            const names = []
            for (let i = 1; i <= 10; ++i)
                names.push("f" + i + ".csv")
            openPoints(names)
            const list = createTemporaryObject(listComponent, root)
            click(findChild(list, "selectAll"))
            click(findChild(list, "deleteButton"))
            compare(Dialogs.current.title, "Delete files (10)?")
            verify(Dialogs.current.danger)
            const lines = Dialogs.current.text.split("\n")
            compare(lines.length, 9)
            compare(lines[8], "…")
            Dialogs.close(true)
            tryCompare(Storage.files, "length", 0)
            compare(Storage.checked.length, 0)
            compare(fixture.entries("data/site/Line 7"), ["b-scan"])
        }

        function test_fileDialogs() {
            openPoints(["1.csv"])
            const list = createTemporaryObject(listComponent, root)
            click(findChild(list, "newFileButton"))
            compare(Dialogs.current.title, "New file")
            verify(!Dialogs.close("bad:name"))
            verify(Dialogs.close("Weld 4"))
            tryVerify(() => !!Storage.open && Storage.open.name === "Weld 4.csv")
            verify(fixture.exists("data/site/Line 7/Weld 4.csv"))

            Storage.checked = ["Weld 4.csv"]
            click(findChild(list, "renameButton"))
            compare(Dialogs.current.title, "Rename file")
            compare(Dialogs.current.value, "Weld 4.csv")
            verify(Dialogs.close("Weld 5.csv"))
            tryVerify(() => !!Storage.open && Storage.open.name === "Weld 5.csv")
            verify(!fixture.exists("data/site/Line 7/Weld 4.csv"))
        }
    }
}
