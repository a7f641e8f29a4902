// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// The Firmware update page: the last update's result, then either the running
// update's progress alone or, with a gauge, the server's versions and the file
// to send; without a gauge, how to connect one.
ColumnLayout {
    id: page

    readonly property bool busy: Connection.firmwareUpdate.busy

    spacing: 12

    Component.onCompleted: Firmware.check(false)

    FirmwareResultCard {
        objectName: "resultCard"
        Layout.fillWidth: true
        visible: !!Firmware.result
    }

    FirmwareProgressCard {
        objectName: "progressCard"
        Layout.fillWidth: true
        visible: page.busy
    }

    ServerVersionsCard {
        objectName: "serverCard"
        Layout.fillWidth: true
        visible: !page.busy && Connection.connected
    }

    FirmwareFileCard {
        objectName: "fileCard"
        Layout.fillWidth: true
        visible: !page.busy && Connection.connected
    }

    NeedDeviceCard {
        objectName: "needDevice"
        Layout.fillWidth: true
        visible: !page.busy && !Connection.connected
    }
}
