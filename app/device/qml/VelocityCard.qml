// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Device
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The gauge's sound velocity: the current value and where it comes from, entry by
// hand, and the gauge's list searched and grouped by category.
Rectangle {
    id: card

    readonly property bool idle: !Params.busy
    readonly property bool compact: width < 480
    readonly property var current: Params.speed
    readonly property var currentItem: current && current.id !== undefined
                                       ? Params.speeds.find(item => item.id === current.id) || null : null
    // The user's open or closed choice per category while the card is shown.
    property var opened: ({})
    // Reads `speeds` so that the groups follow the list and the current entry.
    readonly property var groups: Params.speeds, Params.speedGroups(search.text, opened)

    function toggle(group) {
        const choices = Object.assign({}, opened)
        choices[group.cat] = !group.open
        opened = choices
    }

    function enterManually() {
        Dialogs.prompt({
            title: I18n.t("speed.manualTitle"),
            text: SpeedText.range(),
            ok: I18n.t("speed.apply"),
            value: current ? String(current.v) : "",
            validate: text => SpeedText.check(text)
        }).then(text => {
            if (text !== null)
                Params.setSpeedQml(parseInt(text))
        })
    }

    function editCustom(item) {
        Dialogs.prompt({
            title: I18n.t("speed.customTitle", { name: item.name }),
            text: I18n.t("speed.customText"),
            ok: I18n.t("common.save"),
            value: String(item.v),
            validate: text => SpeedText.check(text)
        }).then(text => {
            if (text !== null)
                Params.customSetQml(item.id, parseInt(text))
        })
    }

    implicitHeight: content.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: content

        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: I18n.t("speed.title")
            color: Theme.text
            font.pixelSize: 16
            font.bold: true
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Flow {
            Layout.fillWidth: true
            spacing: 12

            Text {
                id: currentText

                objectName: "currentVelocity"
                text: card.current ? SpeedText.velocity(card.current.v) : "—"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: Theme.text
                font.pixelSize: 24
                font.bold: true
            }
            Text {
                objectName: "velocitySource"
                width: Math.min(implicitWidth, content.width)
                height: Math.max(implicitHeight, currentText.height)
                verticalAlignment: Text.AlignVCenter
                visible: !!card.current
                text: card.currentItem ? card.currentItem.name + " · " + SpeedText.category(card.currentItem.cat)
                                       : I18n.t("speed.manual")
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: Theme.textMuted
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }

        AppButton {
            objectName: "enterButton"
            iconName: "edit"
            text: I18n.t("speed.enter")
            enabled: card.idle
            onClicked: card.enterManually()
        }

        TextField {
            id: search

            objectName: "speedSearch"
            Layout.fillWidth: true
            placeholderText: I18n.t("speed.search")
            selectByMouse: true
            font.pixelSize: 14
            Accessible.name: placeholderText
        }

        Repeater {
            model: card.groups

            delegate: ColumnLayout {
                id: group

                required property var modelData

                Layout.fillWidth: true
                spacing: 2

                AbstractButton {
                    id: head

                    objectName: "group_" + group.modelData.cat
                    Layout.fillWidth: true
                    padding: 6
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: headLabel.text
                    Accessible.checked: group.modelData.open
                    onClicked: card.toggle(group.modelData)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()

                    background: Rectangle {
                        radius: Theme.radius
                        color: head.hovered ? Theme.surface2 : "transparent"
                        border.width: head.visualFocus ? 2 : 0
                        border.color: Theme.accent
                    }

                    contentItem: RowLayout {
                        spacing: 8

                        Icon {
                            name: "chevron-right"
                            size: 14
                            color: Theme.textMuted
                            rotation: group.modelData.open ? 90 : 0
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8

                            Text {
                                id: headLabel

                                text: SpeedText.category(group.modelData.cat) + " (" + group.modelData.count + ")"
                                color: Theme.text
                                font.pixelSize: 14
                                font.bold: true
                            }
                            Text {
                                visible: group.modelData.cat === "custom"
                                height: headLabel.height
                                verticalAlignment: Text.AlignVCenter
                                text: I18n.t("speed.customHint")
                                color: Theme.textMuted
                                font.pixelSize: 12
                            }
                        }
                    }
                }

                Repeater {
                    model: group.modelData.open ? group.modelData.items : []

                    delegate: Entry {
                        Layout.fillWidth: true
                    }
                }
            }
        }

        Text {
            objectName: "speedEmpty"
            Layout.fillWidth: true
            visible: card.groups.length === 0
            text: I18n.t(search.text.trim() !== "" ? "speed.nothing" : "common.loading")
            color: Theme.textMuted
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }

    // One entry of the list: clicking it (or Select) makes it current.
    component Entry: Rectangle {
        id: entry

        required property var modelData
        readonly property bool isCurrent: card.currentItem !== null && card.currentItem.id === modelData.id

        objectName: "entry_" + modelData.id
        implicitHeight: entryRow.implicitHeight + 8
        radius: Theme.radius
        color: isCurrent ? Theme.accentSoft : entryMouse.containsMouse ? Theme.surface2 : "transparent"

        MouseArea {
            id: entryMouse

            anchors.fill: parent
            hoverEnabled: true
            enabled: card.idle && !entry.isCurrent
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: Params.selectSpeedQml(entry.modelData.id)
        }

        RowLayout {
            id: entryRow

            x: 8
            y: 4
            width: parent.width - 12
            spacing: 8

            Icon {
                name: "check"
                size: 16
                color: Theme.accent
                opacity: entry.isCurrent ? 1 : 0
            }
            // In the compact layout the velocity goes under the name.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                Text {
                    Layout.fillWidth: true
                    text: entry.modelData.name
                    color: Theme.text
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                Text {
                    visible: card.compact
                    text: velocity.text
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
            Text {
                id: velocity

                visible: !card.compact
                text: SpeedText.velocity(entry.modelData.v)
                color: Theme.textMuted
                font.pixelSize: 14
            }
            IconButton {
                objectName: "editButton"
                visible: entry.modelData.cat === "custom"
                iconName: "edit"
                title: I18n.t("speed.editCustom")
                enabled: card.idle
                onClicked: card.editCustom(entry.modelData)
            }
            AppButton {
                objectName: "selectButton"
                text: I18n.t("speed.select")
                enabled: card.idle && !entry.isCurrent
                onClicked: Params.selectSpeedQml(entry.modelData.id)
            }
        }
    }
}
