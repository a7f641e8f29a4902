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
            const shown = text(page, "value")
            verify(shown !== "—")
            verify(!findChild(page, "recordButton").enabled)

            mouseClick(findChild(page, "resetButton"))
            verify(!findChild(page, "liveChart").visible)
            compare(text(page, "value"), shown)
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

        function test_toleranceEntry_data() {
            return [
                { tag: "decimal comma", typed: "9,5", min: 950 },
                { tag: "negative", typed: "-1", min: 900 },
                { tag: "letters", typed: "abc", min: 900 }
            ]
        }

        function test_toleranceEntry(data) {
            Settings.setTolerance({ enabled: true, min: 900, max: 1100 })
            const page = makePage()
            const field = findChild(findChild(page, "toleranceMin"), "field")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const character of data.typed)
                keyClick(character)
            compare(Settings.tolerance.min, data.min)
            keyClick(Qt.Key_Tab)
            compare(field.text, Live.number(data.min, 2))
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
