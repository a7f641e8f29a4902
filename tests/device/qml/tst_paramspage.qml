// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell

// The measurement parameters page over the real parameters' store and the demo gauge.
Item {
    id: root

    width: 900
    height: 1400

    Component {
        id: pageComponent

        ParamsPage {
            width: 860
        }
    }

    TestCase {
        name: "ParamsPage"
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

        function makePage() {
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            tryVerify(() => Params.loaded)
            return page
        }

        function probeRow(page, idx) {
            return findChild(findChild(page, "probeTable"), "probe_" + idx)
        }

        function typeSerial(page, text) {
            const field = findChild(page, "snField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const character of text)
                keyClick(character)
            return field
        }

        function test_selectingAnEntryMakesItCurrent() {
            const page = makePage()
            const before = Params.speed.id
            const other = Params.speeds.find(item => item.cat === "ferum" && item.id !== before)
            verify(findChild(page, "group_ferum"))
            if (!findChild(page, "entry_" + other.id))
                mouseClick(findChild(page, "group_ferum"))
            const entry = findChild(page, "entry_" + other.id)
            verify(entry)
            mouseClick(findChild(entry, "selectButton"))
            tryVerify(() => Params.speed.id === other.id)
            compare(findChild(page, "currentVelocity").text, SpeedText.velocity(other.v))
            compare(findChild(page, "velocitySource").text, other.name + " · " + I18n.t("speed.cat.ferum"))
            verify(!findChild(findChild(page, "entry_" + other.id), "selectButton").enabled)
        }

        // Added through the form, deleted after the danger-styled confirmation.
        function test_addThenDeleteAProbe() {
            const page = makePage()
            const count = Params.probes.length
            const field = typeSerial(page, "4242")
            mouseClick(findChild(page, "addProbe"))
            tryCompare(Params.probes, "length", count + 1)
            compare(field.text, "")
            const added = Params.probes.find(probe => probe.sn === 4242)
            verify(added)
            compare(added.type, Params.templates[0].type)
            const row = probeRow(page, added.idx)
            verify(row)

            mouseClick(findChild(row, "deleteProbe"))
            tryVerify(() => !!Dialogs.current)
            compare(Dialogs.current.title, I18n.t("probe.deleteTitle"))
            verify(Dialogs.current.danger)
            verify(Dialogs.current.text.includes("4242"))
            Dialogs.close(true)
            tryCompare(Params.probes, "length", count)
            verify(!Params.probes.some(probe => probe.sn === 4242))
        }

        function test_serialNumberMarking_data() {
            return [
                { tag: "empty", typed: "", marked: false, addable: false },
                { tag: "largest", typed: "99999", marked: false, addable: true },
                { tag: "too large", typed: "100000", marked: true, addable: false },
                { tag: "letters", typed: "abc", marked: true, addable: false }
            ]
        }

        function test_serialNumberMarking(data) {
            const page = makePage()
            typeSerial(page, data.typed)
            compare(findChild(page, "snHint").visible, data.marked)
            compare(findChild(page, "addProbe").enabled, data.addable)
        }

        function test_fullListDisablesTheForm() {
            const page = makePage()
            const start = Params.probes.length
            for (let i = start; i < 20; ++i) {
                Params.addProbeQml(Params.templates[0].type, String(500 + i))
                tryCompare(Params.probes, "length", i + 1)
                tryVerify(() => !Params.busy)
            }
            verify(findChild(page, "probesFull").visible)
            verify(!findChild(page, "snField").enabled)
            verify(!findChild(page, "templateBox").enabled)
            verify(!findChild(page, "addProbe").enabled)

            while (Params.probes.length > start) {
                const length = Params.probes.length
                Params.deleteProbeQml(Params.probes[length - 1].idx)
                tryCompare(Params.probes, "length", length - 1)
                tryVerify(() => !Params.busy)
            }
            verify(!findChild(page, "probesFull").visible)
            verify(findChild(page, "snField").enabled)
        }

        function test_openedOnTheProbesMarksThem() {
            UiState.go("params", "probes")
            const page = makePage()
            verify(findChild(page, "probesCard").highlighted)
            verify(findChild(page, "focusTimer").running)
            UiState.focus = null
            verify(!findChild(page, "probesCard").highlighted)
        }
    }
}
