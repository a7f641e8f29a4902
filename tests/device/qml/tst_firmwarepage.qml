// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell

// The Firmware update page over the real stores and the demo gauge: the file card,
// a refused file, and an update's progress card followed by its result card.
Item {
    id: root

    width: 900
    height: 1600

    Component {
        id: pageComponent

        FirmwarePage {
            width: 390
        }
    }

    TestCase {
        name: "FirmwarePage"
        when: windowShown

        function init() {
            ConnectionMenu.refreshPorts()
            tryVerify(() => ConnectionMenu.serialCandidates.some(entry => entry.id === "demo"))
            ConnectionMenu.connectTo("demo")
            tryVerify(() => Connection.connected)
        }

        function cleanup() {
            Dialogs.close(false)
            Firmware.dismiss()
            ConnectionMenu.disconnectDevice()
            tryVerify(() => !Connection.connected)
        }

        function make() {
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            return page
        }

        function test_fileCardWhileConnected() {
            const page = make()
            verify(findChild(page, "fileCard").visible)
            verify(findChild(page, "serverCard").visible)
            verify(!findChild(page, "progressCard").visible)
            verify(!findChild(page, "resultCard").visible)
            verify(!findChild(page, "needDevice").visible)
            compare(findChild(page, "currentFirmware").text,
                    I18n.t("fw.current", { version: Connection.identity.fwVersion }))
            verify(!findChild(page, "installFile").enabled)
        }

        function test_badFileIsRefused() {
            const page = make()
            Firmware.chooseFile(firmwareFiles.bad)
            const error = findChild(page, "fileError")
            verify(error.visible)
            compare(error.text, I18n.t("fw.err.notFwud"))
            compare(error.Accessible.name, error.text)
            verify(!findChild(page, "fileName").visible)
            const install = findChild(page, "installFile")
            verify(!install.enabled)
            mouseClick(install)
            verify(!Dialogs.current)
            verify(!Connection.firmwareUpdate.busy)
        }

        function test_progressThenResult() {
            const page = make()
            Firmware.chooseFile(firmwareFiles.image)
            const fileName = findChild(page, "fileName")
            verify(fileName.text.startsWith("9.9.9.fwud · "))
            // A screen reader (and the journeys) reads the chosen file too.
            compare(fileName.Accessible.role, Accessible.StaticText)
            compare(fileName.Accessible.name, fileName.text)
            mouseClick(findChild(page, "installFile"))
            tryVerify(() => !!Dialogs.current)
            compare(Dialogs.current.title, I18n.t("fw.confirmTitle"))
            Dialogs.close(true)

            const progress = findChild(page, "progressCard")
            tryVerify(() => progress.visible)
            verify(!findChild(page, "fileCard").visible)
            verify(!findChild(page, "serverCard").visible)
            const cancel = findChild(page, "cancelUpdate")
            tryVerify(() => cancel.visible, 15000)
            verify(findChild(page, "progressText").text.indexOf(" % · ") > 0)
            mouseClick(cancel)

            const result = findChild(page, "resultCard")
            tryVerify(() => result.visible, 15000)
            verify(!progress.visible)
            compare(findChild(page, "resultTitle").text, I18n.t("fw.res.error"))
            compare(findChild(page, "resultText").text, I18n.t("fw.cancelled"))
            verify(findChild(page, "fileCard").visible)
            mouseClick(findChild(page, "closeResult"))
            verify(!result.visible)
        }
    }
}
