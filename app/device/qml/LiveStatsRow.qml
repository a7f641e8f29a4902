// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The five running statistics of the readings since the last reset.
GridLayout {
    id: row

    required property var stats
    readonly property bool hasStats: !!stats

    columns: LayoutState.compact ? 2 : 5
    columnSpacing: 8
    rowSpacing: 8

    StatCard {
        objectName: "statN"
        label: I18n.t("live.count")
        hint: I18n.t("stats.nHint")
        value: row.hasStats ? String(row.stats.n) : "0"
        unit: ""
    }
    StatCard {
        objectName: "statMin"
        label: I18n.t("live.min")
        hint: I18n.t("stats.minHint")
        value: Live.number(row.hasStats ? row.stats.min : null, 2)
    }
    StatCard {
        objectName: "statMax"
        label: I18n.t("live.max")
        hint: I18n.t("stats.maxHint")
        value: Live.number(row.hasStats ? row.stats.max : null, 2)
    }
    StatCard {
        objectName: "statMean"
        label: I18n.t("stats.mean")
        hint: I18n.t("stats.meanHint")
        value: Live.number(row.hasStats ? row.stats.mean : null, 2)
    }
    StatCard {
        objectName: "statSd"
        sigma: true
        label: I18n.t("stats.sd")
        hint: I18n.t("stats.sdHint")
        value: Live.number(row.hasStats ? row.stats.sd : null, 3)
    }

    // One statistic: its label, the value and the small unit while there are statistics.
    component StatCard: Rectangle {
        id: stat

        property string label
        property string hint
        property string value
        property string unit: row.hasStats ? I18n.t("unit.mm") : ""
        property bool sigma: false

        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: column.implicitHeight + 20
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.border
        Accessible.role: Accessible.StaticText
        Accessible.name: label + ": " + value
        Accessible.description: hint

        HoverHandler {
            id: hover
            cursorShape: stat.sigma ? Qt.WhatsThisCursor : Qt.ArrowCursor
        }
        ToolTip.visible: hover.hovered
        ToolTip.delay: 500
        ToolTip.text: hint

        ColumnLayout {
            id: column

            x: 12
            y: 10
            width: parent.width - 24
            spacing: 2

            Text {
                Layout.fillWidth: true
                textFormat: Text.StyledText
                text: (stat.sigma ? "<u style=\"text-decoration-style: dotted\">σ</u> · " : "") + stat.label
                color: Theme.textMuted
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            RowLayout {
                spacing: 4

                Text {
                    objectName: "statValue"
                    text: stat.value
                    color: Theme.text
                    font.pixelSize: 20
                    font.bold: true
                    font.family: Theme.monoFamily
                }
                Text {
                    Layout.alignment: Qt.AlignBaseline
                    visible: stat.unit !== ""
                    text: stat.unit
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
        }
    }
}
