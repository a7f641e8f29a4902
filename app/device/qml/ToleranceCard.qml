import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The program's tolerance band for the live reading: on or off and its two limits
// in millimetres, each change saved at once.
Rectangle {
    id: card

    readonly property var tolerance: Settings.tolerance

    implicitHeight: row.implicitHeight + 24
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border

    Flow {
        id: row

        x: 12
        y: 12
        width: parent.width - 24
        spacing: 12

        CheckBox {
            objectName: "toleranceEnabled"
            text: I18n.t("live.tolerance")
            font.pixelSize: 14
            checked: card.tolerance.enabled
            onToggled: Settings.setToleranceEnabled(checked)
        }
        Limit {
            objectName: "toleranceMin"
            which: "min"
            label: I18n.t("live.tolMin")
        }
        Limit {
            objectName: "toleranceMax"
            which: "max"
            label: I18n.t("live.tolMax")
        }
    }

    // One limit: typed text is stored as it is typed when it reads as a number; the
    // field shows the stored limit again when editing ends.
    component Limit: RowLayout {
        id: limit

        property string which
        property string label
        readonly property string stored: Live.number(card.tolerance[which], 2)

        spacing: 6
        enabled: card.tolerance.enabled

        Text {
            text: limit.label
            color: Theme.textMuted
            font.pixelSize: 14
        }
        TextField {
            id: field

            objectName: "field"
            implicitWidth: 90
            implicitHeight: 32
            font.pixelSize: 14
            text: limit.stored
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            selectByMouse: true
            Accessible.name: limit.label
            onTextEdited: Settings.setToleranceLimit(limit.which, text)
            onEditingFinished: text = Qt.binding(() => limit.stored)
        }
        Text {
            text: I18n.t("unit.mm")
            color: Theme.textMuted
            font.pixelSize: 14
        }
    }
}
