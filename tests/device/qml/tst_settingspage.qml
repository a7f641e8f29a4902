// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell

// The Device settings page and its fields over the real stores and the demo gauge.
Item {
    id: root

    width: 900
    height: 2400

    Component {
        id: pageComponent

        SettingsPage {
            width: 860
        }
    }

    Component {
        id: tolComponent

        SettingsGroupCard {
            width: 860
            groupId: "tol"
        }
    }

    // Loaded by its resource path: the test engine imports the shell's C++ types only.
    Loader {
        id: dialogHost

        anchors.fill: parent
        z: 1
        source: "qrc:/Velmora/Shell/DialogHost.qml"
    }

    TestCase {
        name: "SettingsPage"
        when: windowShown

        function init() {
            ConnectionMenu.refreshPorts()
            tryVerify(() => ConnectionMenu.serialCandidates.some(entry => entry.id === "demo"))
            ConnectionMenu.connectTo("demo")
            tryVerify(() => Connection.connected)
        }

        function cleanup() {
            Dialogs.close(false)
            ConnectionMenu.disconnectDevice()
            tryVerify(() => !Connection.connected)
        }

        function make(component) {
            const item = createTemporaryObject(component, root)
            verify(item)
            Params.ensureLoaded()
            tryVerify(() => Params.loaded)
            return item
        }

        // Sets a key on the gauge and waits for it.
        function store(key, value) {
            Params.setCfgQml(key, value)
            tryVerify(() => Params.cfg[key] === value)
            tryVerify(() => !Params.busy)
        }

        function typeText(field, text) {
            mouseClick(field)
            field.selectAll()
            for (const c of text)
                keyClick(c)
        }

        function test_checkBoxChangeIsSentAndShown() {
            const page = make(pageComponent)
            store("sound", "1")
            const box = findChild(page, "cfg-sound")
            verify(box.checked && box.enabled)
            mouseClick(box)
            tryVerify(() => Params.cfg.sound === "0")
            tryVerify(() => !Params.busy)
            verify(!box.checked)
            // Back from the gauge on a reload too.
            Params.refresh()
            tryVerify(() => Params.loaded && !Params.loading)
            verify(!box.checked)
        }

        // Opened over settings already read, and again after a change of language,
        // every list shows the stored choice.
        function test_listsShowTheStoredChoice() {
            Params.ensureLoaded()
            tryVerify(() => Params.loaded)
            const page = createTemporaryObject(pageComponent, root)
            const keys = Object.keys(Params.cfg)
                .filter(key => SettingsForm.control(key) === "list" && findChild(page, "cfg-" + key))
            verify(keys.length >= 6, keys)
            const language = I18n.locale
            for (const locale of [language, language === "en" ? "uk" : "en", language]) {
                I18n.setLocale(locale)
                for (const key of keys) {
                    const list = findChild(page, "cfg-" + key)
                    compare(list.currentValue, Params.cfg[key], key)
                    compare(list.displayText, list.textAt(list.currentIndex), key)
                }
            }
        }

        // A lower limit above the upper one is refused: the field shows the stored
        // value again and the order message stays under it.
        function test_refusedValueReturnsWithItsMessage() {
            const card = make(tolComponent)
            store("tolmax", "1100")
            store("tolmin", "100")
            const field = findChild(card, "cfg-tolmin")
            const message = findChild(findChild(card, "setting-tolmin"), "message")
            typeText(field, "12")
            compare(message.text, I18n.t("cfg.err.tolOrder"))
            keyClick(Qt.Key_Return)
            tryVerify(() => Params.cfgError && Params.cfgError.key === "tolmin")
            compare(Params.cfg.tolmin, "100")
            compare(field.text, SettingsForm.millimetresText("100"))
            compare(message.text, I18n.t("cfg.err.tolOrder"))
        }

        function test_millimetreFieldRules() {
            const card = make(tolComponent)
            store("diffbase", "500")
            const field = findChild(card, "cfg-diffbase")
            const message = findChild(findChild(card, "setting-diffbase"), "message")

            typeText(field, "abc")
            compare(message.text, I18n.t("cfg.err.value"))
            keyClick(Qt.Key_Escape)
            compare(field.text, SettingsForm.millimetresText("500"))
            compare(message.text, "")
            verify(!field.activeFocus)

            typeText(field, "12,34")
            compare(message.text, "")
            keyClick(Qt.Key_Return)
            tryVerify(() => Params.cfg.diffbase === "1234")
            tryCompare(field, "text", SettingsForm.millimetresText("1234"))
        }

        function test_sliderSendsOnRelease() {
            const page = make(pageComponent)
            store("brightness", "1")
            const slider = findChild(page, "cfg-brightness")
            mousePress(slider, slider.width - 4, slider.height / 2)
            tryCompare(slider, "value", 5)
            wait(50)
            compare(Params.cfg.brightness, "1")
            mouseRelease(slider, slider.width - 4, slider.height / 2)
            tryVerify(() => Params.cfg.brightness === "5")
        }

        function test_eraseConfirmNeedsTheSerial() {
            const page = make(pageComponent)
            mouseClick(findChild(page, "dangerShow"))
            tryVerify(() => Danger.open)
            mouseClick(findChild(page, "dangerErase"))
            tryVerify(() => Dialogs.current && Dialogs.current.type === "prompt")
            verify(Dialogs.current.danger)
            const host = dialogHost.item
            const input = findChild(host, "dialogInput")
            const ok = findChild(host, "dialogOk")
            verify(!ok.enabled)
            input.text = "99999"
            verify(!ok.enabled)
            compare(findChild(host, "dialogError").text, I18n.t("danger.snMismatch"))
            input.text = " " + Danger.serial + " "
            verify(ok.enabled)
            mouseClick(findChild(host, "dialogCancel"))
            tryVerify(() => !Dialogs.current)
            compare(Danger.message, "")
        }
    }
}
