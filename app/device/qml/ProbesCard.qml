// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Device
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The probes configured on the gauge: which is current, their gain, deleting one,
// and adding one from a template with its serial number.
Rectangle {
    id: card

    // Drawn with the accent border while the page points the user here.
    property bool highlighted: false
    readonly property bool idle: !Params.busy
    readonly property bool full: Params.probes.length >= Params.maxProbes
    readonly property bool snInvalid: sn.text !== "" && !Params.isProbeSerialText(sn.text)
    readonly property var chosenTemplate: Params.templates[templateBox.currentIndex]

    function templateLabel(item) {
        return item.name + (item.ee ? " · " + I18n.t("mode.eee") : "")
    }

    function probeNote(probe) {
        const template = Params.templates.find(item => item.type === probe.type)
        return "№ " + probe.sn + (template && template.ee ? " · " + I18n.t("mode.eee") : "")
    }

    function remove(probe) {
        Dialogs.confirm({
            title: I18n.t("probe.deleteTitle"),
            text: I18n.t("probe.deleteText", { name: probe.name, sn: probe.sn }),
            ok: I18n.t("common.delete"),
            danger: true
        }).then(ok => {
            if (ok)
                Params.deleteProbeQml(probe.idx)
        })
    }

    function add() {
        Params.addProbeQml(chosenTemplate.type, sn.text.trim()).then(ok => {
            if (ok)
                sn.text = ""
        })
    }

    implicitHeight: content.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surface
    border.color: highlighted ? Theme.accent : Theme.border
    border.width: highlighted ? 2 : 1

    Behavior on border.color {
        ColorAnimation { duration: 300 }
    }

    ColumnLayout {
        id: content

        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: I18n.t("probe.title")
            color: Theme.text
            font.pixelSize: 16
            font.bold: true
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            objectName: "probesEmpty"
            Layout.fillWidth: true
            visible: Params.probes.length === 0
            text: I18n.t("probe.empty")
            color: Theme.textMuted
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            objectName: "probeTable"
            Layout.fillWidth: true
            visible: Params.probes.length > 0
            spacing: 0

            TableRow {
                Layout.fillWidth: true
                header: true

                Item {
                    Layout.preferredWidth: 28
                }
                Text {
                    Layout.fillWidth: true
                    text: I18n.t("probe.col.name")
                    color: Theme.textMuted
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                Text {
                    Layout.preferredWidth: 96
                    text: I18n.t("probe.col.level")
                    color: Theme.textMuted
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                Item {
                    Layout.preferredWidth: 28
                    Accessible.name: I18n.t("common.actions")
                }
            }

            Repeater {
                model: Params.probes

                delegate: TableRow {
                    id: probeRow

                    required property var modelData

                    objectName: "probe_" + modelData.idx
                    Layout.fillWidth: true

                    Item {
                        Layout.preferredWidth: 28
                        implicitHeight: 28

                        Icon {
                            anchors.centerIn: parent
                            visible: probeRow.modelData.current
                            name: "star-filled"
                            size: 18
                            color: Theme.accent
                            Accessible.role: Accessible.StaticText
                            Accessible.name: I18n.t("probe.current")
                        }
                        IconButton {
                            objectName: "makeCurrent"
                            anchors.centerIn: parent
                            visible: !probeRow.modelData.current
                            iconName: "star"
                            iconColor: Theme.textMuted
                            title: I18n.t("probe.makeCurrent")
                            enabled: card.idle
                            onClicked: Params.selectProbeQml(probeRow.modelData.idx)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0

                        Text {
                            Layout.fillWidth: true
                            text: probeRow.modelData.name
                            color: Theme.text
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text + ", " + card.probeNote(probeRow.modelData)
                        }
                        Text {
                            Layout.fillWidth: true
                            text: card.probeNote(probeRow.modelData)
                            color: Theme.textMuted
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                    Text {
                        Layout.preferredWidth: 96
                        text: probeRow.modelData.level + " " + I18n.t("unit.db")
                        color: Theme.text
                        font.pixelSize: 14
                    }
                    IconButton {
                        objectName: "deleteProbe"
                        iconName: "trash"
                        iconColor: Theme.danger
                        title: I18n.t("common.delete")
                        enabled: card.idle
                        onClicked: card.remove(probeRow.modelData)
                    }
                }
            }
        }

        // The add form: template, serial number, Add.
        Flow {
            Layout.fillWidth: true
            spacing: 12

            Column {
                width: Math.min(260, content.width)
                spacing: 4

                Text {
                    text: I18n.t("probe.template")
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
                ComboBox {
                    id: templateBox

                    objectName: "templateBox"
                    width: parent.width
                    enabled: !card.full
                    model: Params.templates.map(item => card.templateLabel(item))
                    font.pixelSize: 14
                    Accessible.name: I18n.t("probe.template")
                }
            }
            Column {
                width: Math.min(140, content.width)
                spacing: 4

                Text {
                    text: I18n.t("probe.sn")
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
                TextField {
                    id: sn

                    objectName: "snField"
                    width: parent.width
                    enabled: !card.full
                    placeholderText: "0…" + Params.maxProbeSerial
                    inputMethodHints: Qt.ImhDigitsOnly
                    selectByMouse: true
                    font.pixelSize: 14
                    color: Theme.text
                    Accessible.name: I18n.t("probe.sn")
                    Accessible.description: snHint.text
                    onAccepted: if (addButton.enabled) card.add()

                    background: Rectangle {
                        implicitHeight: 36
                        radius: Theme.radius - 2
                        color: Theme.bg
                        border.width: sn.activeFocus || card.snInvalid ? 2 : 1
                        border.color: card.snInvalid ? Theme.danger : sn.activeFocus ? Theme.accent : Theme.border
                    }
                }
            }
            Column {
                spacing: 4

                // Keeps the button level with the fields under their labels.
                Text {
                    text: " "
                    font.pixelSize: 12
                }
                AppButton {
                    id: addButton

                    objectName: "addProbe"
                    height: templateBox.height
                    primary: true
                    iconName: "plus"
                    text: I18n.t("probe.add")
                    enabled: card.idle && !card.full && !!card.chosenTemplate && Params.isProbeSerialText(sn.text)
                    onClicked: card.add()
                }
            }
        }

        Text {
            id: snHint

            objectName: "snHint"
            Layout.fillWidth: true
            visible: card.snInvalid
            text: visible ? I18n.t("probe.snInvalid", { max: Params.maxProbeSerial }) : ""
            color: Theme.danger
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "probesFull"
            Layout.fillWidth: true
            visible: card.full
            text: I18n.t("probe.full", { max: Params.maxProbes })
            color: Theme.warn
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        Text {
            Layout.fillWidth: true
            text: I18n.t("probe.calibrationNote")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }

    // A line of the table with its rule below.
    component TableRow: Item {
        property bool header: false
        default property alias cells: cells.data

        implicitHeight: Math.max(cells.implicitHeight + 8, header ? 24 : 44)

        RowLayout {
            id: cells

            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.border
        }
    }
}
