// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Shows the dialog service's open request as a modal dialog over a dimmed window.
Item {
    id: host

    readonly property var request: Dialogs.current
    readonly property bool shown: !!request
    readonly property string type: shown ? request.type : ""
    readonly property var options: type === "choose" ? request.options : []
    property int selected: -1
    // Re-evaluated on every edit of the input.
    readonly property string validation: type === "prompt" && request.hasValidator ? Dialogs.validate(field.text) : ""
    readonly property bool canSubmit: type !== "prompt" || (validation === "" && field.text.trim() !== "")

    property Item returnFocus: null
    property int backLayer: 0

    function cancel() {
        if (shown)
            Dialogs.close(type === "confirm" ? false : null)
    }

    function submit() {
        if (!shown)
            return
        if (type === "confirm")
            Dialogs.close(true)
        else if (type === "choose")
            Dialogs.close(selected >= 0 && selected < options.length ? options[selected].id : null)
        else if (canSubmit)
            Dialogs.close(field.text.trim())
    }

    function present() {
        if (!shown) {
            popup.close()
            return
        }
        selected = type === "choose" && options.length > 0 ? 0 : -1
        field.text = type === "prompt" ? request.value : ""
        if (!popup.opened) {
            returnFocus = host.Window.activeFocusItem
            backLayer = BackStack.push(function () { host.cancel() })
            popup.open()
        }
        if (type === "prompt") {
            field.forceActiveFocus()
            field.selectAll()
        } else if (type === "choose") {
            choices.forceActiveFocus()
        } else {
            okButton.forceActiveFocus()
        }
    }

    Connections {
        target: Dialogs

        function onCurrentChanged() {
            host.present()
        }
    }

    Component.onCompleted: present()

    Popup {
        id: popup

        parent: Overlay.overlay
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        width: Math.min(420, parent.width - 32)
        padding: 18

        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.35)
        }

        // Escape, a click on the backdrop, or the service closing the dialog.
        onClosed: {
            host.cancel()
            BackStack.remove(host.backLayer)
            host.backLayer = 0
            if (host.returnFocus)
                host.returnFocus.forceActiveFocus()
            host.returnFocus = null
        }

        background: PanelBackground {}

        contentItem: FocusScope {
            implicitWidth: content.implicitWidth
            implicitHeight: content.implicitHeight

            Accessible.role: Accessible.Dialog
            Accessible.name: heading.text

            Keys.onReturnPressed: host.submit()
            Keys.onEnterPressed: host.submit()

            ColumnLayout {
                id: content

                anchors.fill: parent
                spacing: 12

                Text {
                    id: heading

                    objectName: "dialogTitle"
                    Layout.fillWidth: true
                    text: host.shown ? host.request.title : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 17
                    font.bold: true
                    color: Theme.text
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    objectName: "dialogText"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: host.shown ? host.request.text : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                ListView {
                    id: choices

                    objectName: "dialogChoices"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(240, contentHeight)
                    visible: host.type === "choose"
                    clip: true
                    spacing: 4
                    model: host.options
                    currentIndex: host.selected
                    keyNavigationEnabled: false
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    Keys.onUpPressed: host.selected = Math.max(0, host.selected - 1)
                    Keys.onDownPressed: host.selected = Math.min(host.options.length - 1, host.selected + 1)

                    delegate: Rectangle {
                        id: option

                        required property var modelData
                        required property int index
                        readonly property bool chosen: index === host.selected

                        width: ListView.view.width
                        implicitHeight: optionRow.implicitHeight + 16
                        radius: Theme.radius
                        color: chosen ? Theme.accentSoft : "transparent"
                        border.color: chosen ? Theme.accent : Theme.border
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.label
                        Accessible.checked: chosen

                        RowLayout {
                            id: optionRow

                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 10

                            Rectangle {
                                implicitWidth: 16
                                implicitHeight: 16
                                radius: 8
                                color: "transparent"
                                border.color: option.chosen ? Theme.accent : Theme.textMuted
                                border.width: 2

                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: Theme.accent
                                    visible: option.chosen
                                }
                            }

                            Text {
                                Layout.fillWidth: true
                                text: option.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                host.selected = option.index
                                choices.forceActiveFocus()
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: host.type === "prompt"
                    spacing: 4

                    TextField {
                        id: field

                        objectName: "dialogInput"
                        Layout.fillWidth: true
                        selectByMouse: true
                        color: Theme.text
                        selectionColor: Theme.accent
                        selectedTextColor: Theme.accentContrast
                        Accessible.name: heading.text
                        Accessible.description: host.validation

                        background: Rectangle {
                            implicitHeight: 34
                            radius: Theme.radius - 2
                            color: Theme.bg
                            border.width: field.activeFocus || host.validation !== "" ? 2 : 1
                            border.color: host.validation !== "" ? Theme.danger
                                : field.activeFocus ? Theme.accent : Theme.border
                        }
                    }

                    Text {
                        objectName: "dialogError"
                        Layout.fillWidth: true
                        // Reserves its line even when empty, so the dialog does not jump.
                        Layout.minimumHeight: errorMetrics.height
                        text: host.validation
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: Theme.danger

                        FontMetrics {
                            id: errorMetrics

                            font.pixelSize: 12
                        }
                    }
                }

                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    Layout.topMargin: 6
                    spacing: 8

                    AppButton {
                        objectName: "dialogCancel"
                        text: I18n.t("common.cancel")
                        onClicked: host.cancel()
                    }

                    AppButton {
                        id: okButton

                        objectName: "dialogOk"
                        primary: true
                        danger: host.shown && host.type !== "choose" && host.request.danger === true
                        text: host.shown ? host.request.ok : ""
                        enabled: host.canSubmit
                        onClicked: host.submit()
                    }
                }
            }
        }
    }
}
