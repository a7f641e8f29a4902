// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Storage
import QtQuick
import QtQuick.Layouts
import "exportmenu.js" as ExportMenu

// A points file: header with its record count and exports, the unparsed lines, the
// statistics of the non-zero readings, the chart and the table of records.
FileViewPage {
    id: view

    // The store's open file: {sourceId, project, kind, name, data, version}; its rows come
    // from the store through the table.
    required property var file
    readonly property bool writable: (Storage.sources.find(source => source.id === file.sourceId) || {}).writable === true
    readonly property PointsTable table: PointsTable {
        store: Storage
    }

    function confirmDelete(row) {
        const index = table.recordIndex(row)
        const count = table.recordCount
        Dialogs.confirm({ title: I18n.t("metr.deleteRecord"), text: table.deleteText(row),
                          ok: I18n.t("common.delete"), danger: true }).then(ok => {
            if (ok)
                Storage.deleteRecordQml(index, count)
        })
    }

    FileViewHeader {
        Layout.fillWidth: true
        name: view.file.name
        subTexts: [I18n.t("metr.records", { n: view.table.recordCount }),
                   view.table.serial ? I18n.t("device.serial", { serial: view.table.serial }) : ""]
        exportItems: [
            { label: I18n.t("export.xlsx"), disabled: Storage.busy, action: () => Storage.exportOpenFileQml("xlsx") },
            { label: I18n.t("export.csv"), disabled: Storage.busy, action: () => Storage.exportOpenFileQml("csv") },
            ExportMenu.openFileReportItem(Storage, Reports, I18n.t("export.pdf"))
        ]
        disabled: view.table.count === 0
    }

    ParseWarningsList {
        Layout.fillWidth: true
        warnings: view.table.warnings
    }

    Loader {
        Layout.fillWidth: true
        active: !!view.table.stats
        visible: active

        sourceComponent: StatsCard {
            stats: view.table.stats
            extra: view.table.zeros > 0 ? I18n.t("metr.zeros", { n: view.table.zeros }) : ""
        }
    }

    Loader {
        Layout.fillWidth: true
        active: view.table.count > 1
        visible: active

        sourceComponent: FileChartCard {
            points: view.table
        }
    }

    Loader {
        Layout.fillWidth: true
        active: view.table.count > 0
        visible: active

        sourceComponent: RecordTable {
            objectName: "recordTable"
            table: view.table
            writable: view.writable
            bodyHeight: Math.max(240, view.height - 140)
            onDeleteRequested: row => view.confirmDelete(row)
        }
    }

    FileNotice {
        objectName: "pointsEmpty"
        Layout.fillWidth: true
        visible: view.table.count === 0
        text: I18n.t("metr.empty")
    }
}
