// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Storage
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Storage workspace: the lines for failures, notices, progress and the USB
// drive; then the start panel, or the tree, the section's files and the open file
// in three resizable columns (one at a time below 900 pixels).
Item {
    id: workspace

    objectName: "storageWorkspace"

    readonly property int margin: 12
    // The columns' width, known before the layout runs (it must not depend on it).
    readonly property int columnsWidth: width - 2 * margin
    readonly property bool narrow: StorageColumns.isNarrow(columnsWidth)
    // The widths during a splitter drag, before they are stored.
    property var dragged: null
    readonly property var shown: StorageColumns.widths(columnsWidth, dragged ? dragged.tree : Storage.treeWidth,
                                                       dragged ? dragged.files : Storage.filesWidth)
    readonly property string single: StorageColumns.narrowColumn(!!Storage.open, !!Storage.selection)
    readonly property bool folderReady: Storage.sources.some(source => source.kind === "folder"
                                                                       && source.state === "ready")
    property bool hintClosed: false

    function sectionLabel(kind) {
        return I18n.t(kind === "metr" ? "storage.points" : kind === "a" ? "storage.ascan" : "storage.bscan")
    }

    function back() {
        if (Storage.open)
            Storage.closeFile()
        else
            Storage.clearSelection()
    }

    // A splitter's new width for its column; `store` keeps both widths.
    function resize(column, width, store) {
        const widths = column === StorageColumns.Tree ? { tree: width, files: shown.files }
                                                      : { tree: shown.tree, files: width }
        dragged = store ? null : widths
        if (store)
            Storage.setColumnWidths(widths.tree, widths.files)
    }

    Component.onCompleted: Storage.initQml()

    ReportDialog {}

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: workspace.margin
        spacing: 8

        StatusLine {
            objectName: "errorLine"
            Layout.fillWidth: true
            danger: true
            text: Storage.error || ""
            onClosed: Storage.clearError()
        }

        StatusLine {
            objectName: "noticeLine"
            Layout.fillWidth: true
            text: Storage.notice || ""
            actionText: Storage.noticeFolder !== "" ? I18n.t("storage.showFolder") : ""
            onClosed: Storage.clearNotice()
            onAction: Storage.showNoticeFolderQml()
        }

        RowLayout {
            objectName: "taskLine"
            Layout.fillWidth: true
            visible: !!Storage.task
            spacing: 12

            Text {
                text: Storage.task ? Storage.task.label : ""
                color: Theme.text
                font.pixelSize: 14
                elide: Text.ElideMiddle
                Layout.maximumWidth: workspace.width / 2
            }
            ProgressBar {
                objectName: "taskBar"
                Layout.fillWidth: true
                from: 0
                to: Storage.task && Storage.task.total > 0 ? Storage.task.total : 1
                value: Storage.task ? Storage.task.done : 0
            }
            Text {
                objectName: "taskCount"
                text: Storage.task ? Storage.task.done + " / " + Storage.task.total : ""
                color: Theme.textMuted
                font.pixelSize: 14
            }
            AppButton {
                objectName: "taskCancel"
                text: I18n.t("common.cancel")
                onClicked: Storage.cancelTask()
            }
        }

        Rectangle {
            objectName: "mscBanner"
            Layout.fillWidth: true
            visible: Storage.mscBanner
            implicitHeight: mscRow.implicitHeight + 16
            radius: Theme.radius
            color: Theme.surface2
            border.color: Theme.warn
            Accessible.role: Accessible.AlertMessage
            Accessible.name: I18n.t("storage.mscBlocked")

            RowLayout {
                id: mscRow

                anchors.fill: parent
                anchors.margins: 8
                anchors.leftMargin: 12
                spacing: 12

                Icon {
                    name: "usb"
                    color: Theme.warn
                }
                Text {
                    Layout.fillWidth: true
                    text: I18n.t("storage.mscBlocked")
                    color: Theme.text
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                AppButton {
                    objectName: "mscOffButton"
                    text: I18n.t("storage.mscOff")
                    onClicked: Storage.turnOffUsbDriveQml()
                }
            }
        }

        // Without sources: what the workspace is for and how to begin. A positioner
        // rather than a layout: Qt 6.4's layouts keep a wrapped text's first height.
        Item {
            Layout.fillWidth: true
            Layout.topMargin: 48
            implicitHeight: startPanel.implicitHeight
            visible: Storage.sources.length === 0

            Column {
                id: startPanel

                objectName: "startPanel"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(560, parent.width)
                spacing: 12

                Text {
                    width: parent.width
                    text: I18n.t("storage.title")
                    color: Theme.text
                    font.pixelSize: 22
                    font.bold: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    text: I18n.t("storage.intro")
                    color: Theme.textMuted
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                AppButton {
                    objectName: "startOpenFolder"
                    primary: true
                    iconName: "folder-open"
                    text: I18n.t("storage.openFolder")
                    enabled: Storage.canOpenFolder
                    onClicked: Storage.openFolderQml()
                }
            }
        }
        Item {
            Layout.fillHeight: true
            visible: Storage.sources.length === 0
        }

        RowLayout {
            id: columns

            objectName: "columns"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: Storage.sources.length > 0
            spacing: 0

            ColumnLayout {
                objectName: "treeColumn"
                Layout.fillHeight: true
                Layout.fillWidth: workspace.narrow
                Layout.preferredWidth: workspace.shown.tree
                visible: !workspace.narrow || workspace.single === "tree"
                spacing: 8

                AppButton {
                    objectName: "openFolderButton"
                    iconName: "folder-open"
                    text: I18n.t("storage.openFolder")
                    enabled: Storage.canOpenFolder
                    onClicked: Storage.openFolderQml()
                }
                StorageTree {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }

            ColumnSplitter {
                objectName: "treeSplitter"
                Layout.fillHeight: true
                visible: !workspace.narrow
                column: StorageColumns.Tree
                current: workspace.shown.tree
                other: workspace.shown.files
                workspace: workspace.columnsWidth
                onResized: width => workspace.resize(column, width, false)
                onCommitted: width => workspace.resize(column, width, true)
            }

            ColumnLayout {
                objectName: "filesColumn"
                Layout.fillHeight: true
                Layout.fillWidth: workspace.narrow
                Layout.preferredWidth: workspace.shown.files
                Layout.leftMargin: workspace.narrow ? 0 : 8
                Layout.rightMargin: workspace.narrow ? 0 : 8
                visible: !workspace.narrow || workspace.single === "files"
                spacing: 8

                BackButton {
                    visible: workspace.narrow
                    onClicked: workspace.back()
                }
                Text {
                    objectName: "filesTitle"
                    Layout.fillWidth: true
                    visible: !!Storage.selection
                    // displayName follows the interface language.
                    text: Storage.selection ? (I18n.locale, Storage.displayName(Storage.selection.project)) + " · "
                                              + workspace.sectionLabel(Storage.selection.kind) : ""
                    color: Theme.text
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                FileList {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: !!Storage.selection
                    columnWidth: workspace.narrow ? workspace.columnsWidth : workspace.shown.files
                }
                Placeholder {
                    objectName: "pickSection"
                    visible: !Storage.selection
                    text: I18n.t("storage.pickSection")
                }
                Item {
                    Layout.fillHeight: true
                    visible: !Storage.selection
                }
            }

            ColumnSplitter {
                objectName: "filesSplitter"
                Layout.fillHeight: true
                visible: !workspace.narrow
                column: StorageColumns.Files
                current: workspace.shown.files
                other: workspace.shown.tree
                workspace: workspace.columnsWidth
                onResized: width => workspace.resize(column, width, false)
                onCommitted: width => workspace.resize(column, width, true)
            }

            ColumnLayout {
                objectName: "contentColumn"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: workspace.narrow ? 0 : 8
                visible: !workspace.narrow || workspace.single === "content"
                spacing: 8

                BackButton {
                    visible: workspace.narrow
                    onClicked: workspace.back()
                }
                StatusLine {
                    objectName: "mscHint"
                    Layout.fillWidth: true
                    ink: Theme.warn
                    iconName: "info"
                    text: workspace.folderReady && !workspace.hintClosed ? I18n.t("storage.mscHint") : ""
                    onClosed: workspace.hintClosed = true
                }
                // A new view for every other open file.
                Repeater {
                    model: openKey.text ? [openKey.text] : []

                    OpenFileView {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                    }
                }
                Placeholder {
                    objectName: "pickFile"
                    visible: !!Storage.selection && !Storage.open
                    text: I18n.t("storage.pickFile")
                }
                Item {
                    Layout.fillHeight: true
                    visible: !Storage.open
                }
            }
        }
    }

    // The open file's source, project, section and name.
    QtObject {
        id: openKey

        readonly property string text: Storage.open ? [Storage.open.sourceId, Storage.open.project, Storage.open.kind,
                                                       Storage.open.name].join("\n") : ""
    }

    component BackButton: AppButton {
        objectName: "backButton"
        iconName: "arrow-left"
        text: I18n.t("common.back")
    }

    component Placeholder: Text {
        Layout.fillWidth: true
        Layout.topMargin: 24
        color: Theme.textMuted
        font.pixelSize: 14
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
