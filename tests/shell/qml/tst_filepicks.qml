// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell

// Files to read are chosen in the host's file dialog, the same one every save uses.
Item {
    id: root

    width: 500
    height: 400

    Component {
        id: cardComponent

        FirmwareFileCard {
            width: 480
        }
    }

    TestCase {
        name: "FilePicks"
        when: windowShown

        function init() {
            I18n.setLocale("en")
        }

        // The other views' tests start in the default language.
        function cleanup() {
            I18n.setLocale("uk")
        }

        function test_firmwareFileFromTheHostDialog() {
            const card = createTemporaryObject(cardComponent, root)
            const choose = findChild(card, "chooseFile")
            waitForItemPolished(card)

            hostDialogs.scriptOpenFile("")
            mouseClick(choose)
            tryVerify(() => hostDialogs.openRequests().length === 1)
            compare(hostDialogs.openRequests()[0], "Choose file…|Firmware images (*.fwud)")
            verify(!Firmware.hasFile)
            compare(Firmware.fileError, "")

            hostDialogs.put("picked/notes.fwud", "not a firmware image")
            hostDialogs.scriptOpenFile("picked/notes.fwud")
            mouseClick(choose)
            tryVerify(() => Firmware.fileError !== "")
            verify(findChild(card, "fileError").visible)
            compare(hostDialogs.openRequests().length, 2)
        }
    }
}
