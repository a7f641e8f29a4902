// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// The current reading in millimetres, tinted by the tolerance mark, and the contact line.
Rectangle {
    id: card

    required property var live
    readonly property string mark: Live.mark
    readonly property bool outside: mark === "below" || mark === "above"
    readonly property bool hasValue: live.value !== undefined && live.value !== null

    implicitHeight: column.implicitHeight + 28
    radius: Theme.radius
    color: outside ? Theme.dangerSoft
         : mark === "ok" ? Qt.tint(Theme.surface, Qt.rgba(Theme.ok.r, Theme.ok.g, Theme.ok.b, 0.12))
         : Theme.surface
    border.color: outside ? Theme.danger : Theme.border

    ColumnLayout {
        id: column

        x: 20
        y: 14
        width: parent.width - 40
        spacing: 4

        RowLayout {
            spacing: 8

            Text {
                objectName: "value"
                text: Live.number(card.live.value, 2)
                font.pixelSize: 56
                font.bold: true
                font.family: Theme.monoFamily
                color: card.outside ? Theme.danger : card.live.contact || !card.hasValue ? Theme.text : Theme.textMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: text + " " + I18n.t("live.mm")
            }
            Text {
                Layout.alignment: Qt.AlignBaseline
                text: I18n.t("live.mm")
                font.pixelSize: 20
                color: Theme.textMuted
            }
        }

        RowLayout {
            spacing: 8

            Rectangle {
                width: 10
                height: 10
                radius: 5
                color: card.live.contact ? Theme.ok : Theme.border
            }
            Text {
                objectName: "contact"
                Layout.fillWidth: true
                text: card.contactText()
                color: Theme.text
                font.pixelSize: 14
                wrapMode: Text.Wrap
                // Contact and the tolerance mark are also shown as colour; this is their text.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !Connection.listening
            }
        }
    }

    function contactText() {
        let text = !Connection.listening ? "\u00a0"
                 : !hasValue && !live.contact ? I18n.t("live.waiting")
                 : I18n.t(live.contact ? "live.contact" : "live.noContact")
        if (outside)
            text += " · " + I18n.t(mark === "below" ? "live.below" : "live.above")
        return text
    }
}
