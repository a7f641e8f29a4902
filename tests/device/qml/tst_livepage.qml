// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell

// The Live page over the real connection manager and the demo gauge.
Item {
    id: root

    width: 900
    height: 1100

    Component {
        id: pageComponent

        LivePage {
            width: 860
        }
    }

    TestCase {
        id: testCase

        name: "LivePage"
        when: windowShown

        function init() {
            Settings.setTolerance({ enabled: false, min: 900, max: 1100 })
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
            return page
        }

        function text(page, name) {
            return findChild(page, name).text
        }

        function listen(page) {
            mouseClick(findChild(page, "listenButton"))
            tryVerify(() => Connection.listening)
            tryVerify(() => Connection.live.history.length > 2)
            // The page follows the readings at most 30 times a second.
            tryVerify(() => Live.shown.history.length > 2)
        }

        function test_startShowsReadingsAndStopKeepsThem() {
            const page = makePage()
            compare(text(page, "value"), "—")
            compare(text(page, "contact"), "\u00a0")
            verify(!findChild(page, "liveChart").visible)
            verify(!findChild(page, "resetButton").enabled)

            listen(page)
            verify(text(page, "value") !== "—")
            compare(text(page, "contact"), I18n.t("live.contact"))
            verify(findChild(page, "liveChart").visible)
            verify(findChild(page, "resetButton").enabled)
            verify(findChild(page, "recordButton").enabled)
            // The demo gauge speaks protocol v2: parameters, no hint about v1 gauges.
            verify(findChild(page, "velocity").text.endsWith(I18n.t("unit.ms")))
            verify(!findChild(page, "v1Hint").visible)

            mouseClick(findChild(page, "listenButton"))
            tryVerify(() => !Connection.listening)
            tryVerify(() => text(page, "value") === Live.number(Connection.live.value, 2))
            const shown = text(page, "value")
            verify(shown !== "—")
            verify(!findChild(page, "recordButton").enabled)

            // The page follows the live state within its interval.
            mouseClick(findChild(page, "resetButton"))
            tryVerify(() => !findChild(page, "liveChart").visible)
            compare(text(page, "value"), shown)
        }

        // The parameters' row keeps its room before the first reading: Start stays under the pointer.
        // Until then its empty chips are hidden, not merely transparent, so nobody reads them out.
        function test_controlsStayInPlaceWhenListeningStarts() {
            const page = makePage()
            const start = findChild(page, "listenButton")
            verify(!findChild(page, "velocityButton").visible)
            verify(!findChild(page, "mode").visible)
            waitForRendering(page)
            const before = start.mapToItem(page, 0, 0)
            listen(page)
            tryVerify(() => !!Connection.live.params)
            verify(findChild(page, "velocityButton").visible)
            waitForRendering(page)
            compare(start.mapToItem(page, 0, 0), before)
            mouseClick(start)
            tryVerify(() => !Connection.listening)
        }

        // After a recording, Record looks as disabled as it is.
        function test_recordLooksDisabledAfterARecording() {
            const page = makePage()
            const record = findChild(page, "recordButton")
            listen(page)
            mouseClick(record)
            tryVerify(() => !!Connection.recording)
            mouseClick(findChild(page, "listenButton"))
            tryVerify(() => !Connection.listening && !Connection.recording)
            verify(!record.enabled)
            verify(record.opacity < 1)
        }

        function test_readingsOutsideTheBandAreMarked() {
            Settings.setTolerance({ enabled: true, min: 1500, max: 2000 })
            const page = makePage()
            listen(page)
            tryVerify(() => Live.mark === "below")
            verify(text(page, "contact").endsWith(I18n.t("live.below")))
            mouseClick(findChild(page, "listenButton"))
            tryVerify(() => !Connection.listening)
        }

        // Typed over the selected text: nothing is stored or rewritten while typing, and
        // an unreadable limit is said; Enter or Tab stores a readable limit, and the
        // field shows the stored one.
        function test_toleranceEntry_data() {
            return [
                { tag: "point, Enter", typed: "10.2", finish: Qt.Key_Return, max: 1020 },
                { tag: "decimal comma, Tab", typed: "9,5", finish: Qt.Key_Tab, max: 950 },
                { tag: "negative", typed: "-1", finish: Qt.Key_Tab, max: 1100, unreadable: true },
                { tag: "letters", typed: "abc", finish: Qt.Key_Return, max: 1100, unreadable: true }
            ]
        }

        function test_toleranceEntry(data) {
            Settings.setTolerance({ enabled: true, min: 900, max: 1100 })
            const page = makePage()
            const field = findChild(findChild(page, "toleranceMax"), "field")
            mouseClick(field)
            keySequence(StandardKey.SelectAll)
            for (const character of data.typed)
                keyClick(character)
            const message = findChild(page, "toleranceMessage")
            compare(field.text, data.typed)
            compare(Settings.tolerance.max, 1100)
            compare(message.visible, !!data.unreadable)
            keyClick(data.finish)
            compare(Settings.tolerance.max, data.max)
            compare(field.text, Live.number(data.max, 2))
            verify(!message.visible)
        }

        // Escape drops the typed text; the limits follow the language's number format.
        function test_toleranceFieldShowsTheStoredLimit() {
            I18n.setLocale("en")
            Settings.setTolerance({ enabled: true, min: 900, max: 1100 })
            const page = makePage()
            const field = findChild(findChild(page, "toleranceMin"), "field")
            mouseClick(field)
            keySequence(StandardKey.SelectAll)
            keyClick("7")
            keyClick(Qt.Key_Escape)
            compare(field.text, "9.00")
            verify(field.activeFocus)
            compare(Settings.tolerance.min, 900)
            I18n.setLocale("uk")
            compare(field.text, "9,00")
            I18n.setLocale("en")
            compare(field.text, "9.00")
        }

        // On a gauge that can change it the velocity opens the picker, and the probe
        // is named from the gauge's templates.
        function test_velocityOpensThePicker() {
            const page = makePage()
            listen(page)
            tryVerify(() => Params.loaded)
            const button = findChild(page, "velocityButton")
            verify(button.visible)
            compare(button.text, SpeedText.velocity(Connection.live.params.v))
            const template = Params.templates.find(item => item.type === Connection.live.params.p)
            compare(findChild(page, "probeButton").text, template.name)
            mouseClick(button)
            const picker = findChild(page, "velocityPicker")
            tryVerify(() => picker.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !picker.visible)
            mouseClick(findChild(page, "listenButton"))
            tryVerify(() => !Connection.listening)
        }

        function test_probeButtonLeadsToTheProbes() {
            const page = makePage()
            listen(page)
            const button = findChild(page, "probeButton")
            verify(button.visible)
            mouseClick(button)
            tryVerify(() => !!Dialogs.current)
            compare(Dialogs.current.title, I18n.t("live.probeChangeTitle"))
            Dialogs.close(true)
            tryCompare(UiState, "devicePage", "params")
            compare(UiState.focus, "probes")
            UiState.go("live")
        }
    }
}
