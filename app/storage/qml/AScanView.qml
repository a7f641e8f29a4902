// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Storage
import QtQuick
import QtQuick.Layouts
import "exportmenu.js" as ExportMenu

// An A-scan: header with the serial number and the image export, the unparsed
// parts, the scan's information and its chart; a file too short to read shows
// only its header and a notice.
FileViewPage {
    id: view

    // The store's open file: {sourceId, project, kind, name, data}.
    required property var file
    readonly property AScanInfo info: AScanInfo {
        bytes: view.file.data
    }

    FileViewHeader {
        Layout.fillWidth: true
        name: view.file.name
        subTexts: [view.info.serial ? I18n.t("device.serial", { serial: view.info.serial }) : ""]
        exportItems: [{ label: I18n.t("export.png"), disabled: Storage.busy,
                        action: () => Storage.exportOpenPngQml(chartLoader.item.chart.toPng()) },
                      ExportMenu.openFileReportItem(Storage, Reports, I18n.t("export.pdf"),
                                                    chartLoader.item ? chartLoader.item.chart.marks.map(mark => mark.depth)
                                                                     : [])]
        disabled: !view.info.hasPoints
    }

    FileNotice {
        objectName: "ascanBad"
        Layout.fillWidth: true
        visible: !view.info.valid
        text: I18n.t("ascan.bad")
    }

    ParseWarningsList {
        Layout.fillWidth: true
        warnings: view.info.warnings
    }

    ScanInfoCard {
        Layout.fillWidth: true
        visible: view.info.valid
        main: view.info.main
        primary: view.info.primary
        secondary: view.info.secondary
    }

    Loader {
        id: chartLoader

        Layout.fillWidth: true
        active: view.info.hasPoints
        visible: active

        sourceComponent: FileChartCard {
            id: chartCard

            kind: "a"
            bytes: view.file.data
            showsHint: false

            AScanDetails {
                Layout.fillWidth: true
                chart: chartCard.chart
            }
        }
    }

    FileNotice {
        objectName: "ascanNoPoints"
        Layout.fillWidth: true
        visible: view.info.valid && !view.info.hasPoints
        text: I18n.t("ascan.noPoints")
    }
}
