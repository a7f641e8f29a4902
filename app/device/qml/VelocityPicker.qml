// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Device
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A small dialog hanging from the velocity it changes: the recent choices, the
// gauge's list searched, and a velocity typed by hand. It closes after an action
// that succeeded, on a click outside it, on Escape and on the back action.
Popup {
    id: picker

    readonly property bool idle: !Params.busy
    // Reads `speeds` so that the matches follow the list.
    readonly property var matches: Params.speeds, Params.speedMatches(search.text)
    readonly property Item windowItem: parent ? parent.Window.contentItem : null
    property int backLayer: 0

    // The match at `index` takes the focus; above the first, the search does.
    function focusMatch(index) {
        const match = matchList.itemAt(index)
        if (match)
            match.forceActiveFocus(Qt.TabFocusReason)
        else if (index < 0)
            search.forceActiveFocus(Qt.TabFocusReason)
    }

    // Closes when the change succeeded; a failure stays on show as the store's error.
    function run(task) {
        task.then(ok => {
            if (ok)
                picker.close()
        })
    }

    width: Math.min(360, windowItem ? windowItem.width - 16 : 360)
    y: parent ? parent.height + 6 : 0
    margins: 8
    padding: 14
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onClosed: {
        BackStack.remove(backLayer)
        backLayer = 0
        // The focus that left with the picker (Escape, a choice) goes back to the
        // velocity that opened it; a click outside gives it to what was clicked.
        if (parent && (!parent.Window.activeFocusItem || parent.Window.activeFocusItem === parent.Window.contentItem))
            parent.forceActiveFocus(Qt.PopupFocusReason)
    }
    onOpened: {
        backLayer = BackStack.push(() => picker.close())
        Params.ensureLoaded()
        search.text = ""
        manual.text = ""
        search.forceActiveFocus()
    }

    background: PanelBackground {}

    contentItem: ColumnLayout {
        spacing: 10
        Accessible.role: Accessible.Dialog
        Accessible.name: title.text

        Text {
            id: title

            Layout.fillWidth: true
            text: I18n.t("speed.quickTitle")
            color: Theme.text
            font.pixelSize: 15
            font.bold: true
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            visible: Params.recent.length > 0
            text: I18n.t("speed.recent")
            color: Theme.textMuted
            font.pixelSize: 12
        }
        Flow {
            Layout.fillWidth: true
            visible: Params.recent.length > 0
            spacing: 6

            Repeater {
                objectName: "recentList"
                model: Params.recent

                delegate: AppButton {
                    required property var modelData

                    width: Math.min(implicitWidth, parent.width)
                    text: modelData.name + " · " + SpeedText.velocity(modelData.v)
                    enabled: picker.idle
                    onClicked: picker.run(Params.selectRecentQml(modelData.name, modelData.v))
                }
            }
        }

        TextField {
            id: search

            objectName: "pickerSearch"
            Layout.fillWidth: true
            placeholderText: I18n.t("speed.search")
            selectByMouse: true
            font.pixelSize: 14
            Accessible.name: placeholderText
            // Down goes into the matches; Enter takes the first one.
            Keys.onDownPressed: picker.focusMatch(0)
            onAccepted: {
                const first = matchList.itemAt(0)
                if (first && first.enabled)
                    first.clicked()
            }
        }

        Repeater {
            id: matchList

            objectName: "matches"
            model: picker.matches

            // In the Tab order; the arrows move between the matches, Enter picks one.
            delegate: ItemDelegate {
                id: match

                required property var modelData
                required property int index

                Layout.fillWidth: true
                enabled: picker.idle
                focusPolicy: Qt.StrongFocus
                padding: 6
                Accessible.name: modelData.name + ", " + SpeedText.velocity(modelData.v)
                onClicked: picker.run(Params.selectSpeedQml(modelData.id))
                Keys.onUpPressed: picker.focusMatch(index - 1)
                Keys.onDownPressed: picker.focusMatch(index + 1)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                background: Rectangle {
                    radius: Theme.radius
                    color: match.down || match.hovered ? Theme.surface2 : "transparent"
                    border.width: match.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }

                contentItem: RowLayout {
                    spacing: 8
                    opacity: match.enabled ? 1 : 0.5

                    Text {
                        Layout.fillWidth: true
                        text: match.modelData.name
                        color: Theme.text
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                    Text {
                        text: SpeedText.category(match.modelData.cat)
                        color: Theme.textMuted
                        font.pixelSize: 11
                    }
                    Text {
                        text: SpeedText.velocity(match.modelData.v)
                        color: Theme.text
                        font.pixelSize: 14
                    }
                }
            }
        }

        Text {
            objectName: "pickerNothing"
            visible: search.text.trim() !== "" && picker.matches.length === 0
            text: I18n.t("speed.nothing")
            color: Theme.textMuted
            font.pixelSize: 13
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            TextField {
                id: manual

                objectName: "manualField"
                Layout.fillWidth: true
                placeholderText: SpeedText.min + "…" + SpeedText.max
                inputMethodHints: Qt.ImhDigitsOnly
                selectByMouse: true
                font.pixelSize: 14
                Accessible.name: I18n.t("speed.manualTitle")
                onAccepted: if (apply.enabled) apply.clicked()
            }
            Text {
                text: I18n.t("unit.ms")
                color: Theme.textMuted
                font.pixelSize: 14
            }
            AppButton {
                id: apply

                objectName: "manualApply"
                primary: true
                text: I18n.t("speed.apply")
                enabled: picker.idle && Params.isVelocityText(manual.text)
                onClicked: picker.run(Params.setSpeedQml(parseInt(manual.text)))
            }
        }

        Text {
            objectName: "pickerError"
            Layout.fillWidth: true
            visible: text !== ""
            text: Params.error || ""
            color: Theme.danger
            font.pixelSize: 13
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
        }
    }
}
