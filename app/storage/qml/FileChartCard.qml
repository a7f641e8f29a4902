// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// The open file's chart with its zoom bar and hint; further content goes below them.
FileCard {
    property alias chart: chart
    // Off where the content below ends with its own hint (the A-scan's details).
    property bool showsHint: true
    property alias kind: chart.kind
    property alias bytes: chart.bytes
    property alias points: chart.points

    Item {
        Layout.fillWidth: true
        implicitHeight: chart.height

        FileChartView {
            id: chart

            objectName: "fileChart"
            width: parent.width
            dark: Theme.dark
            touch: LayoutState.touch
            Accessible.role: Accessible.Chart
            Accessible.name: I18n.t("chart.name")
            Accessible.description: hint
        }
    }

    ZoomBar {
        Layout.fillWidth: true
        zoom: chart.zoom
        rangeLabel: chart.rangeLabel
        resetLabel: chart.resetLabel
    }

    Text {
        objectName: "chartHint"
        Layout.fillWidth: true
        visible: showsHint && text !== ""
        text: chart.hint
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
