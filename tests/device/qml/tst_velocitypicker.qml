// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell

// The velocity picker over the real parameters' store and the demo gauge.
Item {
    id: root

    width: 600
    height: 900

    // The control that opens the picker, as the Live page's velocity does.
    AppButton {
        id: anchor

        property var picker: null

        x: 20
        y: 20
        width: 120
        text: "v"
        onClicked: picker.open()
    }

    Component {
        id: pickerComponent

        VelocityPicker {}
    }

    TestCase {
        name: "VelocityPicker"
        when: windowShown

        function init() {
            ConnectionMenu.refreshPorts()
            tryVerify(() => ConnectionMenu.serialCandidates.some(entry => entry.id === "demo"))
            ConnectionMenu.connectTo("demo")
            tryVerify(() => Connection.connected)
        }

        function cleanup() {
            ConnectionMenu.disconnectDevice()
            tryVerify(() => !Connection.connected)
        }

        function openPicker() {
            const picker = createTemporaryObject(pickerComponent, anchor)
            picker.open()
            tryVerify(() => picker.opened)
            tryVerify(() => Params.loaded)
            verify(findChild(picker, "pickerSearch").activeFocus)
            return picker
        }

        function type(text) {
            for (const character of text)
                keyClick(character)
        }

        function delegates(picker, name) {
            const repeater = findChild(picker, name)
            const items = []
            for (let i = 0; i < repeater.count; ++i)
                items.push(repeater.itemAt(i))
            return items
        }

        function matches(picker) {
            return delegates(picker, "matches")
        }

        function test_searchShowsUpToEightMatches() {
            const picker = openPicker()
            compare(matches(picker).length, 0)
            type("59")
            tryVerify(() => matches(picker).length > 0)
            verify(matches(picker).every(item => String(item.modelData.v).startsWith("59")
                                         || item.modelData.name.includes("59")))
            const letter = "а"
            verify(Params.speeds.filter(item => item.name.toLowerCase().includes(letter)).length > 8)
            findChild(picker, "pickerSearch").text = letter
            compare(matches(picker).length, 8)
            findChild(picker, "pickerSearch").text = "zzz"
            compare(matches(picker).length, 0)
            verify(findChild(picker, "pickerNothing").visible)
        }

        function test_manualEntry_data() {
            return [
                { tag: "below the range", typed: "999", enabled: false },
                { tag: "above the range", typed: "20000", enabled: false },
                { tag: "a fraction", typed: "1500.5", enabled: false },
                { tag: "letters", typed: "fast", enabled: false },
                { tag: "lower end", typed: "1000", enabled: true },
                { tag: "upper end", typed: "19999", enabled: true }
            ]
        }

        function test_manualEntry(data) {
            const picker = openPicker()
            const apply = findChild(picker, "manualApply")
            verify(!apply.enabled)
            const field = findChild(picker, "manualField")
            field.forceActiveFocus()
            type(data.typed)
            compare(apply.enabled, data.enabled)
            if (!data.enabled)
                return
            mouseClick(apply)
            tryVerify(() => !picker.visible)
            compare(Params.speed.v, Number(data.typed))
            verify(Params.speed.id === undefined)
        }

        function test_choiceClosesAndIsRemembered() {
            const picker = openPicker()
            const current = Params.speed.id
            type("5")
            const choice = matches(picker).find(item => item.modelData.id !== current)
            verify(choice)
            const chosen = choice.modelData
            waitForItemPolished(picker.contentItem)
            mouseClick(choice)
            tryVerify(() => !picker.visible)
            compare(Params.speed.id, chosen.id)
            compare(Params.recent[0].name, chosen.name)

            picker.open()
            tryVerify(() => picker.opened)
            compare(findChild(picker, "pickerSearch").text, "")
            verify(delegates(picker, "recentList").length > 0)
        }

        // A refusal keeps the picker open with the gauge's message.
        function test_failureKeepsItOpen() {
            const picker = openPicker()
            picker.run(Params.selectSpeedQml("999"))
            tryVerify(() => !!Params.error)
            compare(findChild(picker, "pickerError").text, I18n.t("params.err.notFound"))
            verify(picker.visible)
        }

        // Escape closes and gives the focus back to the opener, whose Enter opens it again.
        function test_escapeClosesAndReturnsTheFocus() {
            const picker = createTemporaryObject(pickerComponent, anchor)
            anchor.picker = picker
            mouseClick(anchor)
            tryVerify(() => picker.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !picker.visible)
            verify(anchor.activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => picker.opened)
            verify(findChild(picker, "pickerSearch").activeFocus)
        }

        // The matches by keyboard alone: Down and Tab go into them, Up goes back
        // towards the search, Enter picks; the focus is back on the opener after.
        function test_keyboardPicksAMatch_data() {
            return [
                { tag: "Enter in the search", keys: [Qt.Key_Return], picked: 0 },
                { tag: "Down, Enter", keys: [Qt.Key_Down, Qt.Key_Return], picked: 0 },
                { tag: "Down three times, Up, Enter", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Up, Qt.Key_Return], picked: 1 },
                { tag: "Tab, Down, Enter", keys: [Qt.Key_Tab, Qt.Key_Down, Qt.Key_Return], picked: 1 }
            ]
        }

        function test_keyboardPicksAMatch(data) {
            const picker = createTemporaryObject(pickerComponent, anchor)
            anchor.picker = picker
            mouseClick(anchor)
            tryVerify(() => picker.opened)
            tryVerify(() => Params.loaded)
            type("5")
            tryVerify(() => matches(picker).length > 2)
            const wanted = matches(picker)[data.picked].modelData
            const search = findChild(picker, "pickerSearch")
            keyClick(Qt.Key_Down)
            verify(matches(picker)[0].activeFocus)
            keyClick(Qt.Key_Up)
            verify(search.activeFocus)
            for (const key of data.keys)
                keyClick(key)
            tryVerify(() => !picker.visible)
            compare(Params.speed.id, wanted.id)
            verify(anchor.activeFocus)
        }
    }
}
