// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Shell
import Velmora.Storage
import "storagefixtures.js" as Fixtures

// The PDF report's dialog over a points file in a temporary folder: its
// defaults, millimetres typed in each language, Create blocked by a bad value,
// Enter and Escape, a section's dialog.
Item {
    id: root

    width: 1000
    height: 760

    Component {
        id: workspaceComponent

        StorageWorkspace {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        name: "ReportDialog"
        when: windowShown

        readonly property string folder: "data/report"
        readonly property string sourceId: "folder:" + fixture.path(folder)

        function run(task) {
            let done = false
            task.then(() => done = true)
            tryVerify(() => done, 5000)
        }

        function input(workspace, name) {
            return findChild(Overlay.overlay, name + "Input") || findChild(workspace, name + "Input")
        }

        // A workspace with Line 7/0001.csv open and the dialog asked for it.
        function openDialog() {
            const workspace = createTemporaryObject(workspaceComponent, root)
            run(Storage.selectQml(sourceId, "Line 7", "metr"))
            run(Storage.openFileQml("0001.csv"))
            Reports.askForOpenFile()
            tryVerify(() => findChild(workspace.Window.window.contentItem, "reportTitleInput"))
            const dialog = findChild(workspace.Window.window.contentItem, "reportDialog")
            tryVerify(() => dialog.opened)
            return dialog
        }

        function field(dialog, name) {
            return findChild(dialog.contentItem, name)
        }

        function typeInto(dialog, name, text) {
            const input = field(dialog, name + "Input")
            input.forceActiveFocus()
            input.selectAll()
            keySequence("Backspace")
            for (const character of text)
                keyClick(character)
        }

        function initTestCase() {
            fixture.removeDir(folder)
            fixture.put(folder + "/Line 7/0001.csv", Fixtures.points(3))
            fixture.makeDir("reports")
            fixture.scriptFolder(folder)
            run(Storage.openFolderQml())
        }

        function init() {
            I18n.setLocale("en")
        }

        function cleanup() {
            Reports.dismiss()
        }

        function cleanupTestCase() {
            run(Storage.closeQml(sourceId))
        }

        function test_defaultsFocusAndEscape() {
            const dialog = openDialog()
            compare(field(dialog, "reportTitleInput").text, "Line 7 — 0001")
            compare(field(dialog, "reportDateInput").text, Qt.formatDate(new Date(), "MM/dd/yyyy"))
            compare(findChild(dialog.contentItem, "reportTable").currentValue, "auto")
            verify(field(dialog, "reportTitleInput").activeFocus)
            compare(field(dialog, "reportTitleInput").Accessible.name, "Title")
            verify(field(dialog, "reportCreate").enabled)

            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.opened)
            verify(!Reports.request)
        }

        function test_limitsTypedInTheLanguage_data() {
            return [
                { tag: "uk comma", lang: "uk", nominal: "9,00", minimum: "7,5", nominalProblem: false, minimumProblem: false },
                { tag: "en dot", lang: "en", nominal: "9.00", minimum: "7.5", nominalProblem: false, minimumProblem: false },
                { tag: "en comma refused", lang: "en", nominal: "9,00", minimum: "", nominalProblem: true, minimumProblem: false },
                { tag: "negative", lang: "ru", nominal: "", minimum: "-1", nominalProblem: false, minimumProblem: true },
                { tag: "minimum above nominal", lang: "uk", nominal: "6", minimum: "7,5", nominalProblem: false, minimumProblem: true },
                { tag: "unreadable", lang: "uk", nominal: "nine", minimum: "", nominalProblem: true, minimumProblem: false }
            ]
        }

        function test_limitsTypedInTheLanguage(data) {
            I18n.setLocale(data.lang)
            const dialog = openDialog()
            typeInto(dialog, "reportNominal", data.nominal)
            typeInto(dialog, "reportMinimum", data.minimum)
            compare(field(dialog, "reportNominalProblem").visible, data.nominalProblem)
            compare(field(dialog, "reportMinimumProblem").visible, data.minimumProblem)
            const blocked = data.nominalProblem || data.minimumProblem
            compare(field(dialog, "reportCreate").enabled, !blocked)
            // Enter does nothing while blocked; otherwise it asks where to save (cancelled here).
            const asked = fixture.suggestedNames().length
            if (!blocked)
                fixture.scriptSaveFile("")
            keyClick(Qt.Key_Return)
            if (blocked) {
                verify(dialog.opened)
                compare(fixture.suggestedNames().length, asked)
            } else {
                tryVerify(() => !dialog.opened)
                tryVerify(() => fixture.suggestedNames().length === asked + 1)
            }
        }

        // Create asks where to save, naming the file after the title; a section's
        // dialog says what it covers. (What is remembered is tested with the store.)
        function test_createAndSection() {
            const dialog = openDialog()
            typeInto(dialog, "reportTitle", "Boiler 3")
            fixture.scriptSaveFile("")
            mouseClick(field(dialog, "reportCreate"))
            tryVerify(() => !dialog.opened)
            tryVerify(() => fixture.suggestedNames().slice(-1)[0] === "Boiler 3.pdf")

            Reports.askForSection(sourceId, "Line 7", "metr", 1)
            tryVerify(() => dialog.opened)
            compare(field(dialog, "reportSubject").text, "Points of “Line 7”: 1 files")
            compare(field(dialog, "reportTitleInput").text, "Line 7 — Points")
            mouseClick(field(dialog, "reportCancel"))
            tryVerify(() => !dialog.opened)
            verify(!Reports.request)
        }
    }
}
