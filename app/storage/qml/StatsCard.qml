// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Statistics of thicknesses: n, min, max, mean and σ, each titled with what it
// means, and an optional line beneath.
FileCard {
    id: card

    // {n, min, max, mean, sd} as texts (the file models' stats).
    required property var stats
    property string extra

    Flow {
        Layout.fillWidth: true
        spacing: 24

        Stat {
            objectName: "statN"
            label: "n"
            value: card.stats.n
            unit: ""
            hint: I18n.t("stats.nHint")
        }
        Stat {
            objectName: "statMin"
            label: I18n.t("stats.min")
            value: card.stats.min
            hint: I18n.t("stats.minHint")
        }
        Stat {
            objectName: "statMax"
            label: I18n.t("stats.max")
            value: card.stats.max
            hint: I18n.t("stats.maxHint")
        }
        Stat {
            objectName: "statMean"
            label: I18n.t("stats.mean")
            value: card.stats.mean
            hint: I18n.t("stats.meanHint")
        }
        Stat {
            objectName: "statSd"
            label: "σ"
            value: card.stats.sd
            hint: I18n.t("stats.sdHint")
        }
    }

    Text {
        objectName: "statsExtra"
        Layout.fillWidth: true
        visible: card.extra !== ""
        text: card.extra
        color: Theme.textMuted
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }

    // One figure: its label above the value and unit, its meaning as the tooltip.
    component Stat: Column {
        id: stat

        property string label
        property string value
        property string unit: I18n.t("unit.mm")
        property string hint

        spacing: 2
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + value
        Accessible.description: hint
        ToolTip.visible: hover.hovered
        ToolTip.delay: 500
        ToolTip.text: hint

        HoverHandler {
            id: hover
        }
        Text {
            text: stat.label
            color: Theme.textMuted
            font.pixelSize: 12
        }
        Text {
            text: stat.unit ? stat.value + " " + stat.unit : stat.value
            color: Theme.text
            font.family: Theme.monoFamily
            font.pixelSize: 18
        }
    }
}
