// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One gauge setting with the control its key asks for: a check box, a list, a
// slider sent on release or a millimetre field. A refused change puts the
// stored value back; the line below shows the field's own message, else the
// store's refusal at this key. Its parts are stacked by bindings, not by a
// layout: a wrapped check box label makes the control's height depend on its
// width, and a layout may keep the height it read before setting that width.
Item {
    id: field

    property string key
    readonly property string kind: SettingsForm.control(key)
    readonly property string label: (I18n.locale, SettingsForm.label(key))
    // The gauge's text value; undefined while it does not report the key.
    readonly property var stored: Params.cfg[key]
    readonly property bool present: stored !== undefined
    readonly property bool sending: Params.busy === key
    property string editMessage: ""
    readonly property var refusal: Params.cfgError
    readonly property string message: editMessage !== "" ? editMessage
        : refusal && refusal.key === key ? refusal.text : ""

    readonly property int spacing: 4

    implicitHeight: messageLine.visible ? messageLine.y + messageLine.height : control.y + control.height
    enabled: present && !Params.busy
    opacity: sending ? 0.5 : 1

    // Sends the value unless it is already stored; afterwards `restore` binds the
    // control to the stored value again, which after a refusal is the gauge's.
    function send(value, restore) {
        if (value === stored)
            restore()
        else
            Params.setCfgQml(key, value).then(() => restore())
    }

    Text {
        id: caption

        width: parent.width
        visible: field.kind !== "check"
        text: field.label
        color: Theme.text
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    // Only its width is set: its height follows the control's.
    Loader {
        id: control

        y: caption.visible ? caption.height + field.spacing : 0
        width: parent.width
        sourceComponent: ({ check: checkControl, list: listControl, slider: sliderControl, mm: mmControl })[field.kind]
    }

    Text {
        id: messageLine

        objectName: "message"
        y: control.y + control.height + field.spacing
        width: parent.width
        visible: text !== ""
        text: field.message
        color: Theme.danger
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    Component {
        id: checkControl

        CheckBox {
            id: box

            objectName: "cfg-" + field.key
            text: field.label
            font.pixelSize: 14
            checked: field.stored === "1"
            Accessible.name: field.label

            function restore() {
                checked = Qt.binding(() => field.stored === "1")
            }

            onToggled: {
                if (field.key === "ble" && !checked && Connection.transportKind === "ble") {
                    restore()
                    field.confirmBleOff()
                    return
                }
                field.send(checked ? "1" : "0", restore)
            }

            contentItem: Text {
                leftPadding: box.indicator.width + box.spacing
                text: box.text
                font: box.font
                color: Theme.text
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Component {
        id: listControl

        ComboBox {
            id: list

            objectName: "cfg-" + field.key
            // Read with `count`: looked up again once the options are filled in.
            readonly property int storedIndex: count > 0 && field.present ? indexOfValue(field.stored) : -1

            font.pixelSize: 14
            model: (I18n.locale, SettingsForm.options(field.key))
            textRole: "text"
            valueRole: "value"
            // Read with `model`: rebuilt options (a new language) reset the index.
            currentIndex: (model, storedIndex)
            Accessible.name: field.label

            function restore() {
                currentIndex = Qt.binding(() => (model, storedIndex))
            }

            onActivated: index => field.send(valueAt(index), restore)
        }
    }

    Component {
        id: sliderControl

        RowLayout {
            spacing: 10

            Slider {
                id: slider

                objectName: "cfg-" + field.key
                Layout.fillWidth: true
                Layout.maximumWidth: 320
                from: SettingsForm.minimum(field.key)
                to: SettingsForm.maximum(field.key)
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: field.present ? Number(field.stored) : from
                Accessible.name: field.label

                function restore() {
                    value = Qt.binding(() => field.present ? Number(field.stored) : from)
                }

                function commit() {
                    field.send(String(Math.round(value)), restore)
                }

                onPressedChanged: {
                    if (!pressed)
                        commit()
                }
                // Keys move it without a press: each step is sent.
                onMoved: {
                    if (!pressed)
                        commit()
                }
            }

            Text {
                objectName: "sliderValue"
                Layout.minimumWidth: 36
                text: (I18n.locale, SettingsForm.sliderText(field.key,
                        slider.pressed ? String(Math.round(slider.value)) : field.stored))
                color: Theme.text
                font.pixelSize: 14
            }

            Item {
                Layout.fillWidth: true
            }
        }
    }

    Component {
        id: mmControl

        RowLayout {
            spacing: 6

            TextField {
                id: mm

                objectName: "cfg-" + field.key
                property bool editing: false

                Layout.preferredWidth: 120
                font.pixelSize: 14
                color: Theme.text
                selectByMouse: true
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                Accessible.name: field.label
                Accessible.description: field.message

                function showStored() {
                    text = SettingsForm.millimetresText(field.stored)
                }

                // Leaving the field or Enter: an unreadable or unchanged text shows the stored value again.
                function finish() {
                    if (!editing)
                        return
                    editing = false
                    field.editMessage = ""
                    const value = SettingsForm.millimetresValue(text)
                    if (value === "")
                        showStored()
                    else
                        field.send(value, showStored)
                }

                Component.onCompleted: showStored()
                Connections {
                    target: field
                    function onStoredChanged() {
                        if (!mm.editing)
                            mm.showStored()
                    }
                }
                Connections {
                    target: I18n
                    function onLocaleChanged() {
                        if (!mm.editing)
                            mm.showStored()
                    }
                }

                onActiveFocusChanged: {
                    if (activeFocus)
                        editing = true
                    else
                        finish()
                }
                onTextEdited: {
                    editing = true
                    field.editMessage = SettingsForm.editMessage(field.key, text, Params.cfg)
                }
                Keys.onReturnPressed: finish()
                Keys.onEnterPressed: finish()
                Keys.onEscapePressed: {
                    editing = false
                    field.editMessage = ""
                    showStored()
                    focus = false
                }

                background: Rectangle {
                    implicitHeight: 34
                    radius: Theme.radius - 2
                    color: Theme.bg
                    border.width: mm.activeFocus || field.editMessage !== "" ? 2 : 1
                    border.color: field.editMessage !== "" ? Theme.danger
                        : mm.activeFocus ? Theme.accent : Theme.border
                }
            }

            Text {
                text: I18n.t("unit.mm")
                color: Theme.textMuted
                font.pixelSize: 14
            }

            Item {
                Layout.fillWidth: true
            }
        }
    }

    // Turning the module off over Bluetooth ends this connection: asked first.
    function confirmBleOff() {
        Dialogs.confirm({
            title: I18n.t("cfg.ble.offTitle"),
            text: I18n.t("cfg.ble.offText"),
            ok: I18n.t("cfg.ble.offOk"),
            danger: true
        }).then(ok => {
            if (ok)
                Params.turnOffBleQml()
        })
    }
}
