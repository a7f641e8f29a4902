// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtTest
import Velmora.Shell

// The window's content: a field that has the focus before a dialog opens.
Item {
    id: window

    width: 800
    height: 600

    TextField {
        id: outsideField

        x: 20
        y: 20
    }

    // Loaded by its resource path: the test engine imports the module's C++ types only.
    Loader {
        id: hostLoader

        anchors.fill: parent
        source: "qrc:/Velmora/Shell/DialogHost.qml"
    }

    TestCase {
        id: test

        readonly property Item host: hostLoader.item

        name: "DialogHost"
        when: windowShown

        // Starts a request and collects its answer as a QML caller would.
        function ask(kind, request) {
            const box = {done: false, value: undefined}
            Dialogs[kind](request).then(function (value) {
                box.done = true
                box.value = value
            })
            return box
        }

        function answerOf(box) {
            tryVerify(function () { return box.done }, 2000, "dialog answered")
            return box.value
        }

        function part(name) {
            const found = findChild(host, name)
            verify(found, name)
            return found
        }

        // The dialog is open and laid out; answers its confirm button.
        function waitShown() {
            const ok = part("dialogOk")
            tryVerify(() => ok.visible, 2000, "dialog shown")
            waitForItemPolished(part("dialogTitle").parent) // the content's layout
            return ok
        }

        function cleanup() {
            Dialogs.close(null)
            tryVerify(function () { return !part("dialogOk").visible })
        }

        function test_rejectingValidatorKeepsOkDisabledAndShowsItsText() {
            const box = ask("prompt", {title: "New project", ok: "Create", value: "taken",
                                       validate: text => text.trim() === "taken" ? "Name is taken" : ""})
            const ok = waitShown()
            const input = part("dialogInput")
            compare(ok.text, "Create")
            verify(!ok.enabled)
            compare(part("dialogError").text, "Name is taken")
            verify(input.activeFocus)
            compare(input.selectedText, "taken")

            keyClick(Qt.Key_Return)
            mouseClick(ok)
            verify(!box.done)
            verify(Dialogs.current !== null)

            keyClick(Qt.Key_N) // replaces the selected text
            compare(input.text, "n")
            verify(ok.enabled)
            compare(part("dialogError").text, "")
            keyClick(Qt.Key_Return)
            compare(answerOf(box), "n")
        }

        function test_spacesOnlyCannotBeConfirmed() {
            const box = ask("prompt", {title: "Rename", ok: "Rename", value: "   "})
            const ok = waitShown()
            verify(!ok.enabled)
            keyClick(Qt.Key_Return)
            verify(!box.done)

            const input = part("dialogInput")
            input.text = "  P 7 "
            verify(ok.enabled)
            mouseClick(ok)
            compare(answerOf(box), "P 7")
        }

        function test_cancelling_data() {
            return [
                {tag: "confirm, Escape", kind: "confirm", how: "escape", expected: false},
                {tag: "confirm, backdrop", kind: "confirm", how: "backdrop", expected: false},
                {tag: "confirm, Cancel", kind: "confirm", how: "button", expected: false},
                {tag: "confirm, back action", kind: "confirm", how: "back", expected: false},
                {tag: "prompt, Escape", kind: "prompt", how: "escape", expected: null},
                {tag: "prompt, backdrop", kind: "prompt", how: "backdrop", expected: null},
                {tag: "choose, Escape", kind: "choose", how: "escape", expected: null},
                {tag: "choose, back action", kind: "choose", how: "back", expected: null},
            ]
        }

        function test_cancelling(data) {
            outsideField.forceActiveFocus()
            const box = ask(data.kind, {title: "T", ok: "OK", value: "v", options: [{id: "a", label: "A"}]})
            waitShown()
            verify(!outsideField.activeFocus)
            verify(BackStack.can)

            if (data.how === "escape")
                keyClick(Qt.Key_Escape)
            else if (data.how === "backdrop")
                mouseClick(window, 5, window.height - 5)
            else if (data.how === "button")
                mouseClick(part("dialogCancel"))
            else
                verify(BackStack.run())

            compare(answerOf(box), data.expected)
            compare(Dialogs.current, null)
            tryVerify(() => !part("dialogOk").visible)
            verify(outsideField.activeFocus, "focus given back")
            verify(!BackStack.run(), "back layer removed")
        }

        function test_choosePreselectsTheFirstOption_data() {
            return [
                {tag: "Enter takes the first", keys: [], click: -1, expected: "a"},
                {tag: "Down moves the choice", keys: [Qt.Key_Down], click: -1, expected: "b"},
                {tag: "a click chooses", keys: [], click: 2, expected: "c"},
            ]
        }

        function test_choosePreselectsTheFirstOption(data) {
            const box = ask("choose", {title: "Copy to", text: "Pick a folder", ok: "Copy",
                                       options: [{id: "a", label: "Alpha"}, {id: "b", label: "Beta"}, {id: "c", label: "Gamma"}]})
            waitShown()
            const list = part("dialogChoices")
            compare(list.count, 3)
            compare(host.selected, 0)
            for (const key of data.keys)
                keyClick(key)
            if (data.click >= 0) {
                list.positionViewAtIndex(data.click, ListView.Contain)
                mouseClick(list.itemAtIndex(data.click))
            }
            keyClick(Qt.Key_Return)
            compare(answerOf(box), data.expected)
        }

        function test_chooseWithoutOptionsAnswersNull() {
            const box = ask("choose", {title: "Copy to", ok: "Copy", options: []})
            waitShown()
            mouseClick(part("dialogOk"))
            compare(answerOf(box), null)
        }

        function test_confirmShowsTextLinesAndDanger() {
            const box = ask("confirm", {title: "Delete project?", text: "Line one\nLine two", ok: "Delete", danger: true})
            const ok = waitShown()
            compare(part("dialogTitle").text, "Delete project?")
            const text = part("dialogText")
            compare(text.text, "Line one\nLine two")
            compare(text.lineCount, 2)
            verify(ok.danger)
            compare(part("dialogCancel").text, I18n.t("common.cancel"))
            keyClick(Qt.Key_Return)
            compare(answerOf(box), true)
        }

        function test_newRequestAnswersTheOpenOneAndRefreshesTheView() {
            const first = ask("confirm", {title: "First", ok: "OK"})
            waitShown()
            const second = ask("prompt", {title: "Second", ok: "Save", value: "abc"})
            compare(answerOf(first), false)
            compare(part("dialogTitle").text, "Second")
            const input = part("dialogInput")
            compare(input.text, "abc")
            verify(input.activeFocus)
            compare(input.selectedText, "abc")
            verify(!part("dialogOk").danger)
            keyClick(Qt.Key_Return)
            compare(answerOf(second), "abc")
        }
    }
}
