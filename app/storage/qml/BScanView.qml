// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Storage
import QtQuick
import QtQuick.Layouts
import "exportmenu.js" as ExportMenu

// A B-scan: header with the value count and exports, the note for files of old
// firmware, the unparsed lines, the scan's information, the statistics of the
// non-zero values and the chart.
FileViewPage {
    id: view

    // The store's open file: {sourceId, project, kind, name, data}.
    required property var file
    readonly property BScanInfo info: BScanInfo {
        bytes: view.file.data
    }

    FileViewHeader {
        Layout.fillWidth: true
        name: view.file.name
        subTexts: [I18n.t("metr.records", { n: view.info.count }),
                   view.info.serial ? I18n.t("device.serial", { serial: view.info.serial }) : ""]
        exportItems: [
            { label: I18n.t("export.xlsx"), disabled: Storage.busy, action: () => Storage.exportOpenFileQml("xlsx") },
            { label: I18n.t("export.csv"), disabled: Storage.busy, action: () => Storage.exportOpenFileQml("csv") },
            { label: I18n.t("export.png"), disabled: Storage.busy,
              action: () => Storage.exportOpenPngQml(chartLoader.item.chart.toPng()) },
            ExportMenu.openFileReportItem(Storage, Reports, I18n.t("export.pdf"))
        ]
        disabled: view.info.count === 0
    }

    RowLayout {
        objectName: "legacyNote"
        Layout.fillWidth: true
        visible: view.info.legacy
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignTop
            name: "warning"
            color: Theme.warn
        }
        Text {
            Layout.fillWidth: true
            text: I18n.t("bscan.legacy")
            color: Theme.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    ParseWarningsList {
        Layout.fillWidth: true
        warnings: view.info.warnings
    }

    ScanInfoCard {
        Layout.fillWidth: true
        primary: view.info.primary
        secondary: view.info.secondary
    }

    Loader {
        Layout.fillWidth: true
        active: !!view.info.stats
        visible: active

        sourceComponent: StatsCard {
            stats: view.info.stats
        }
    }

    Loader {
        id: chartLoader

        Layout.fillWidth: true
        active: view.info.count > 0
        visible: active

        sourceComponent: FileChartCard {
            kind: "b"
            bytes: view.file.data
        }
    }

    FileNotice {
        objectName: "bscanEmpty"
        Layout.fillWidth: true
        visible: view.info.count === 0
        text: I18n.t("bscan.empty")
    }
}
