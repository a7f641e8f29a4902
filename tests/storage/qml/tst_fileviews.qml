// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Shell
import Velmora.Storage
import "../../device/qml/fixtures.js" as Fixtures

// The open file's views over files in a temporary folder source.
Item {
    id: root

    readonly property string legacyNote: "Written by firmware 1.06.2 or older: hundredths without a leading zero (10.5 = 10.05 mm). Values are decoded correctly."

    width: 1200
    height: 800

    Component {
        id: viewComponent

        OpenFileView {
            width: 1000
            height: 800
        }
    }

    Component {
        id: workspaceComponent

        StorageWorkspace {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        name: "FileViews"
        when: windowShown

        readonly property string folder: "data/site"
        readonly property string sourceId: "folder:" + fixture.path(folder)

        function run(task) {
            let done = false
            task.then(() => done = true)
            tryVerify(() => done, 5000)
        }

        function pointsLines(thicknesses) {
            return thicknesses.map((t, i) => "24.03.11;09:55:" + String(i % 60).padStart(2, "0") + ";" + t + ";5930;1;2\r\n")
        }

        // Writes the file into project P1's section, opens it and answers its view.
        function openFile(view, kind, name, bytes) {
            const dirs = { metr: "/P1/", a: "/P1/a-scan/", b: "/P1/b-scan/" }
            fixture.put(folder + dirs[kind] + name, bytes)
            fixture.scriptFolder(folder)
            run(Storage.openFolderQml())
            run(Storage.selectQml(sourceId, "P1", kind))
            run(Storage.openFileQml(name))
            return currentView(view, name)
        }

        function currentView(view, name) {
            let item = null
            tryVerify(() => {
                const loader = findChild(view, "fileViewLoader")
                item = loader && loader.item
                return item && item.file.name === name
            })
            return item
        }

        // The texts of the visible Text items under `item`.
        function visibleTexts(item) {
            let texts = []
            if (!item.visible)
                return texts
            if (item instanceof Text && item.text !== "")
                texts.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                texts = texts.concat(visibleTexts(item.children[i]))
            return texts
        }

        function builtRows(table) {
            const body = findChild(table, "recordBody")
            const rows = []
            for (let i = 0; i < body.contentItem.children.length; ++i) {
                const child = body.contentItem.children[i]
                if (child.objectName.startsWith("record-"))
                    rows.push(child.row)
            }
            return rows.sort((a, b) => a - b)
        }

        function initTestCase() {
            I18n.setLocale("en")
            fixture.removeDir(folder)
            fixture.makeDir(folder + "/P1")
            fixture.makeDir("out")
        }

        function cleanup() {
            Storage.clearSelection()
        }

        function cleanupTestCase() {
            run(Storage.closeQml(sourceId))
        }

        function test_opensEachKind_data() {
            return [
                { tag: "points with a zero", kind: "metr", name: "0001.csv",
                  bytes: Fixtures.pointsFile(["10.00", "0.00", "12.00"]), exportable: true, chart: true,
                  shows: ["0001.csv", "Records: 3", "SN 1234", "n", "2", "10.00 mm", "12.00 mm", "11.00 mm",
                          "1.414 mm", "zero values excluded: 1", "#", "Probe", "0.00"],
                  hides: ["The file has no records yet."] },
                { tag: "points, one record", kind: "metr", name: "0002.csv",
                  bytes: Fixtures.pointsFile(["7.25"]), exportable: true, chart: false,
                  shows: ["Records: 1", "7.25 mm", "0.000 mm", "7.25"], hides: ["zero values excluded: 0"] },
                { tag: "points, every line bad", kind: "metr", name: "0003.csv",
                  bytes: Fixtures.textBytes("SerialId;1234\r\nnonsense\r\n1;2;3\r\n"), exportable: false, chart: false,
                  shows: ["Records: 2", "Unparsed lines: 2", "The file has no records yet."], hides: ["n", "#"] },
                { tag: "points, header alone", kind: "metr", name: "0004.csv",
                  bytes: Fixtures.pointsFile([]), exportable: false, chart: false,
                  shows: ["Records: 0", "The file has no records yet."], hides: [] },
                { tag: "a-scan", kind: "a", name: "1.scan", bytes: Fixtures.threeEchoes(), exportable: true, chart: true,
                  shows: ["SN 01234", "Thickness", "8.00 mm", "Velocity 5930 m/s"],
                  hides: ["The file does not look like an A-scan."] },
                { tag: "a-scan without points", kind: "a", name: "2.scan", bytes: Fixtures.ascanFile(5930, 0, 20, []),
                  exportable: false, chart: false, shows: ["—", "The scan has no points (probe not applied?)."], hides: [] },
                { tag: "a-scan of 10 bytes", kind: "a", name: "3.scan", bytes: Fixtures.ascanFile(5930, 800, 20, []).slice(0, 10),
                  exportable: false, chart: false, shows: ["3.scan", "The file does not look like an A-scan."],
                  hides: ["Thickness", "Velocity 5930 m/s", "SN 00000"] },
                { tag: "legacy b-scan", kind: "b", name: "240311095526.csv", bytes: Fixtures.bscanFile(["10.5", "10.50", "0"]),
                  exportable: true, chart: true,
                  shows: ["Records: 3", "SN 1234", root.legacyNote, "10.05 mm", "10.50 mm", "Mode EEE"], hides: [] },
                { tag: "b-scan without values", kind: "b", name: "240311095527.csv", bytes: Fixtures.bscanFile([]),
                  exportable: false, chart: false, shows: ["Records: 0", "The scan has no values."], hides: [root.legacyNote] }
            ]
        }

        function test_opensEachKind(data) {
            const view = openFile(createTemporaryObject(viewComponent, root), data.kind, data.name, data.bytes)
            const texts = visibleTexts(view)
            for (const text of data.shows)
                verify(texts.includes(text), text + " in " + JSON.stringify(texts))
            for (const text of data.hides)
                verify(!texts.includes(text), text)
            compare(findChild(view, "exportButton").enabled, data.exportable)
            const chart = findChild(view, "fileChart")
            compare(!!chart && chart.visible && chart.shown, data.chart)
        }

        // A language change redraws the open A-scan in the new language but keeps
        // what the user did to it: the marked peaks and the zoomed range.
        function test_aScanKeepsMarksAndZoomAcrossALanguageChange() {
            const workspace = createTemporaryObject(workspaceComponent, root)
            let chart = findChild(openFile(workspace, "a", "4.scan", Fixtures.threeEchoes()), "fileChart")
            verify(chart.markHalfWave(1))
            verify(chart.markHalfWave(2))
            chart.zoom.set(2, 5)
            const marks = chart.marks.map(mark => mark.depth)
            compare(marks.length, 2)
            for (const language of ["uk", "ru", "en"]) {
                I18n.setLocale(language)
                chart = findChild(workspace, "fileChart")
                compare(chart.marks.map(mark => mark.depth), marks, language)
                compare([chart.zoom.viewMin, chart.zoom.viewMax], [2, 5], language)
                verify(chart.rangeLabel.endsWith(language === "en" ? " mm" : " мм"), chart.rangeLabel)
            }
        }

        function test_warningsListFirstFifty() {
            const bad = []
            for (let i = 0; i < 70; ++i)
                bad.push("bad " + i + "\r\n")
            const view = openFile(createTemporaryObject(viewComponent, root), "metr", "0005.csv",
                                  Fixtures.textBytes("SerialId;1234\r\n" + bad.join("")))
            const toggle = findChild(view, "warningsToggle")
            compare(toggle.text, "Unparsed lines: 70")
            const lines = () => visibleTexts(view).filter(text => text.startsWith("line "))
            compare(lines().length, 0)
            mouseClick(toggle)
            compare(lines().length, 50)
            compare(lines()[0], "line 2: invalid record")
            verify(visibleTexts(view).includes("bad 49"))
            verify(!visibleTexts(view).includes("bad 50"))
        }

        function test_recordWindow() {
            const thicknesses = []
            for (let i = 0; i < 10000; ++i)
                thicknesses.push((5 + i % 500 / 100).toFixed(2))
            const view = openFile(createTemporaryObject(viewComponent, root), "metr", "0006.csv",
                                  Fixtures.textBytes("SerialId;1234\r\n" + pointsLines(thicknesses).join("")))
            const table = findChild(view, "recordTable")
            table.bodyHeight = 400
            const body = findChild(table, "recordBody")
            tryCompare(body, "height", 400)
            compare(body.contentHeight, 300000)
            compare([table.firstRow, table.lastRow], [0, 24])
            compare(builtRows(table), Array.from({ length: 24 }, (_, i) => i))

            // A jump to the end builds no more than the new window on its way.
            let mostBuilt = 0
            table.builtChanged.connect(() => mostBuilt = Math.max(mostBuilt, table.built))
            body.contentY = body.contentHeight - body.height
            verify(mostBuilt <= 24, mostBuilt)
            compare([table.firstRow, table.lastRow], [9976, 10000])
            compare(builtRows(table), Array.from({ length: 24 }, (_, i) => 9976 + i))
            const last = findChild(body, "record-9999")
            compare(last.y, 9999 * 30)
            verify(visibleTexts(last).includes("10000"))
        }

        function test_deleteRecord() {
            const path = folder + "/P1/0007.csv"
            const host = createTemporaryObject(viewComponent, root)
            const view = openFile(host, "metr", "0007.csv", Fixtures.pointsFile(["10.00", "11.00", "12.00"]))
            const button = findChild(findChild(view, "record-1"), "deleteRecord")
            verify(button.visible && button.enabled)
            mouseClick(button)
            tryVerify(() => Dialogs.current !== null)
            compare(Dialogs.current.title, "Delete record")
            compare(Dialogs.current.text, "№2: 03/11/2024 09:55:26 — 11.00 mm")
            compare(Dialogs.current.ok, "Delete")
            verify(Dialogs.current.danger)
            Dialogs.close(true)

            tryVerify(() => !fixture.text(path).includes("11.00"))
            const content = fixture.text(path)
            compare(content, "SerialId;1234\r\n24.03.11;09:55:26;10.00;5930;1;2\r\n24.03.11;09:55:26;12.00;5930;1;2\r\n")
            tryVerify(() => {
                const loader = findChild(host, "fileViewLoader")
                return loader && loader.item && loader.item.table.recordCount === 2
            })
            const fresh = findChild(host, "fileViewLoader").item
            verify(fresh !== view)
            const texts = visibleTexts(fresh)
            verify(texts.includes("Records: 2"))
            verify(!texts.includes("11.00"))
        }

        function test_exportsOfBScan() {
            const view = openFile(createTemporaryObject(viewComponent, root), "b", "240311095528.csv",
                                  Fixtures.bscanFile(["10.00", "0", "5.00"]))
            mouseClick(findChild(view, "exportButton"))
            tryVerify(() => Menus.open)
            const items = Menus.state.items
            compare(items.map(item => item.label), ["XLSX — Excel workbook…", "CSV — text…", "PNG — chart image…",
                                                    "PDF — inspection report…"])
            Menus.close()

            fixture.scriptSaveFile("out/scan.png")
            items[2].action()
            tryVerify(() => fixture.exists("out/scan.png"))
            const png = new Uint8Array(fixture.content("out/scan.png"))
            compare(Array.from(png.slice(1, 4)), [0x50, 0x4e, 0x47])
            compare(fixture.suggestedNames().slice(-1)[0], "240311095528.png")

            fixture.scriptSaveFile("out/scan.csv")
            items[1].action()
            tryVerify(() => fixture.exists("out/scan.csv"))
            verify(fixture.text("out/scan.csv").includes("10.00"))
        }
    }
}
