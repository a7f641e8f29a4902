// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The program's tolerance band for the live reading: on or off and its two limits
// in millimetres, each saved when its entry is finished.
Rectangle {
    id: card

    readonly property var tolerance: Settings.tolerance

    implicitHeight: content.implicitHeight + 24
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border

    Column {
        id: content

        x: 12
        y: 12
        width: parent.width - 24
        spacing: 8

        Flow {
            width: parent.width
            spacing: 12

            CheckBox {
                objectName: "toleranceEnabled"
                text: I18n.t("live.tolerance")
                font.pixelSize: 14
                checked: card.tolerance.enabled
                onToggled: Settings.setToleranceEnabled(checked)
            }
            Limit {
                id: minLimit

                objectName: "toleranceMin"
                which: "min"
                label: I18n.t("live.tolMin")
            }
            Limit {
                id: maxLimit

                objectName: "toleranceMax"
                which: "max"
                label: I18n.t("live.tolMax")
            }
        }

        Text {
            objectName: "toleranceMessage"
            width: parent.width
            visible: minLimit.unreadable || maxLimit.unreadable
            text: I18n.t("live.tolUnreadable")
            color: Theme.danger
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }

    // One limit. The field is free while it is edited; Enter or leaving it stores a
    // readable limit, and it then shows the stored one in the language's format.
    component Limit: RowLayout {
        id: limit

        property string which
        property string label
        readonly property string stored: (I18n.locale, Live.number(card.tolerance[which], 2))
        // Typed text that is not a limit: said under the fields until the entry ends.
        readonly property bool unreadable: field.editing && !Live.isLimitText(field.text)

        spacing: 6
        enabled: card.tolerance.enabled
        onStoredChanged: {
            if (!field.editing)
                field.showStored()
        }

        Text {
            text: limit.label
            color: Theme.textMuted
            font.pixelSize: 14
        }
        TextField {
            id: field

            property bool editing: false

            function showStored() {
                text = limit.stored
            }

            function finish() {
                if (!editing)
                    return
                editing = false
                Settings.setToleranceLimit(limit.which, text)
                showStored()
            }

            objectName: "field"
            implicitWidth: 90
            implicitHeight: 32
            font.pixelSize: 14
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            selectByMouse: true
            Accessible.name: limit.label
            Accessible.description: limit.unreadable ? I18n.t("live.tolUnreadable") : ""
            Component.onCompleted: showStored()
            onTextEdited: editing = true
            onEditingFinished: finish()
            // Escape drops the typed text and stays in the field.
            Keys.onEscapePressed: {
                editing = false
                showStored()
            }
        }
        Text {
            text: I18n.t("unit.mm")
            color: Theme.textMuted
            font.pixelSize: 14
        }
    }
}
