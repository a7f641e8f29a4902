// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Device
import QtQuick
import QtQuick.Controls

// The velocity, probe and mode the gauge reports while listening. When the gauge can
// change them, the velocity opens the velocity picker and the probe leads to the
// measurement parameters page.
Flow {
    id: row

    required property var params
    readonly property var caps: Connection.info ? Connection.info.caps : []
    readonly property bool canProbe: caps.indexOf("probe") >= 0
    readonly property bool canSpeed: caps.indexOf("speed") >= 0
    // The height of one line of chips and buttons.
    readonly property real lineHeight: velocityButton.implicitHeight

    // The template's name from the gauge's list, else the program's own.
    function probeName(type) {
        const template = Params.templates.find(item => item.type === type)
        return template ? template.name : Live.probeName(type)
    }

    spacing: 8

    Chip {
        objectName: "velocity"
        visible: !row.canSpeed
        text: row.params ? SpeedText.velocity(row.params.v) : ""
    }
    AppButton {
        id: velocityButton

        objectName: "velocityButton"
        visible: row.canSpeed
        iconName: "edit"
        text: row.params ? SpeedText.velocity(row.params.v) : ""
        ToolTip.text: I18n.t("speed.quickTitle")
        Accessible.description: I18n.t("speed.quickTitle")
        onClicked: picker.open()

        LazyPopup {
            id: picker

            sourceComponent: VelocityPicker {
                objectName: "velocityPicker"
            }
        }
    }

    Chip {
        objectName: "probe"
        visible: !row.canProbe
        text: row.params ? row.probeName(row.params.p) : ""
        hint: row.params ? Live.probeNote(row.params.p) : ""
    }
    AppButton {
        objectName: "probeButton"
        visible: row.canProbe
        iconName: "sliders"
        text: row.params ? row.probeName(row.params.p) : ""
        ToolTip.text: I18n.t("live.probeChangeTitle")
        Accessible.description: I18n.t("live.probeChangeTitle")
        onClicked: Dialogs.confirm({
            title: I18n.t("live.probeChangeTitle"),
            text: I18n.t("live.probeChangeText"),
            ok: I18n.t("live.probeChangeOk")
        }).then(ok => {
            if (ok)
                UiState.go("params", "probes")
        })
    }

    Chip {
        objectName: "mode"
        text: row.params ? Live.modeText(row.params.e) : ""
    }

    // One reported parameter as plain text, with an optional tooltip.
    component Chip: Rectangle {
        id: chip

        property alias text: label.text
        property string hint

        implicitWidth: label.implicitWidth + 24
        implicitHeight: 32
        radius: Theme.radius
        color: Theme.surface2
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.description: hint

        HoverHandler {
            id: hover
        }
        ToolTip.visible: hover.hovered && hint !== ""
        ToolTip.delay: 500
        ToolTip.text: hint

        Text {
            id: label

            anchors.centerIn: parent
            color: Theme.text
            font.pixelSize: 14
        }
    }
}
