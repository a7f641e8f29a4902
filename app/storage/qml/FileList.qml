// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Storage
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "exportmenu.js" as ExportMenu

// The selected section's files: the toolbar, the sortable headings, and a row per
// file with its tick box (writable sources), name, records (points), time, size and
// actions. A click (or Enter) opens the file; a right click (or the Menu key) opens its menu.
ColumnLayout {
    id: list

    objectName: "fileList"

    readonly property var selection: Storage.selection || ({ sourceId: "", project: "", kind: "" })
    readonly property var source: Storage.sources.find(item => item.id === selection.sourceId) || null
    readonly property var section: ({ kind: selection.kind, device: !!source && source.kind === "device",
                                      writable: !!source && source.writable })
    readonly property bool points: selection.kind === "metr"
    property var order: FileSort.initial()
    readonly property var rows: FileSort.sortedFiles(Storage.files, selection.kind, order)
    readonly property string active: (Storage.files.find(file => file.active) || { name: "" }).name
    readonly property var ticked: Storage.checked
    readonly property bool allTicked: Storage.files.length > 0 && ticked.length === Storage.files.length
    readonly property var bar: FileActions.toolbarOf(section, ticked, active)
    // The files column's width, which hides the Size and Records columns.
    required property int columnWidth
    readonly property bool showRecords: points && StorageColumns.showsRecords(columnWidth)
    readonly property bool showSize: StorageColumns.showsSize(columnWidth)
    readonly property int recordsWidth: 72
    readonly property int timeWidth: 150
    readonly property int sizeWidth: 76

    function isOpen(name) {
        const open = Storage.open
        return !!open && open.sourceId === selection.sourceId && open.project === selection.project
               && open.kind === selection.kind && open.name === name
    }

    function tick(name, on) {
        Storage.checked = on ? ticked.concat([name]) : ticked.filter(item => item !== name)
    }

    function tickAll() {
        Storage.checked = allTicked ? [] : Storage.files.map(file => file.name)
    }

    function withCount(key, n) {
        return I18n.t(key) + " (" + n + ")"
    }

    // ---- dialogs ----

    function newFile() {
        Dialogs.prompt({ title: I18n.t("storage.newFile"), ok: I18n.t("common.create"), value: Storage.newFileDefault(),
                         validate: text => Storage.fileNameProblem(text) })
            .then(name => {
                if (name !== null)
                    Storage.createFileQml(name)
            })
    }

    function renameFile(old) {
        Dialogs.prompt({ title: I18n.t("storage.renameFile"), ok: I18n.t("common.rename"), value: old,
                         validate: text => Storage.fileNameProblem(text) })
            .then(name => {
                if (name !== null && name !== old)
                    Storage.renameFileQml(old, name)
            })
    }

    function deleteFiles(names) {
        const ask = Storage.deleteFilesConfirmText(names)
        Dialogs.confirm({ title: ask.title, text: ask.text, ok: I18n.t("common.delete"), danger: true })
            .then(yes => {
                if (yes)
                    Storage.deleteFilesQml(names)
            })
    }

    function exportFiles(names, mode) {
        Storage.exportXlsxNotifyQml({ sourceId: selection.sourceId, prj: selection.project, kind: selection.kind,
                                      mode: mode, names: names })
    }

    // ---- the file menu ----

    function menuItems(clicked) {
        const names = FileActions.targets(clicked, ticked)
        const shown = FileActions.menuOf(section, names, active)
        const n = names.length
        const many = shown.exportMany
            ? ExportMenu.items(Storage, { sourceId: selection.sourceId, prj: selection.project, kind: selection.kind,
                                          names: names, count: n, book: I18n.t("storage.selXlsx", { n: n }),
                                          files: I18n.t("storage.selXlsxFiles", { n: n }) })
            : []
        return [
            { label: I18n.t("storage.openFile"), icon: "file", action: () => Storage.openFileQml(clicked) },
            shown.makeActive && { label: I18n.t("storage.makeActive"), icon: "star", disabled: Storage.busy,
                                  action: () => Storage.makeActiveQml(clicked) },
            null,
            shown.rename && { label: I18n.t("common.rename") + "…", icon: "edit", disabled: Storage.busy,
                              action: () => renameFile(clicked) },
            shown.saveToPc && { label: I18n.t("storage.saveFile"), icon: "download", disabled: Storage.busy,
                                action: () => Storage.saveToPcQml(clicked) },
            shown.exportOne && { label: I18n.t("common.exportXlsxHint") + "…", icon: "download",
                                 disabled: Storage.busy, action: () => exportFiles([clicked], "book") },
            ...many,
            null,
            shown.remove && { label: n > 1 ? withCount("common.delete", n) : I18n.t("common.delete"), icon: "trash",
                              danger: true, disabled: Storage.busy, action: () => deleteFiles(names) }
        ]
    }

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        Flow {
            objectName: "toolbar"
            Layout.fillWidth: true
            spacing: 6

            AppButton {
                objectName: "newFileButton"
                visible: list.bar.newFile
                enabled: !Storage.busy
                iconName: "plus"
                text: I18n.t("storage.newFile")
                onClicked: list.newFile()
            }
            AppButton {
                objectName: "makeActiveButton"
                visible: list.bar.makeActive
                enabled: !Storage.busy
                iconName: "star"
                text: I18n.t("storage.makeActive")
                onClicked: Storage.makeActiveQml(list.ticked[0])
            }
            AppButton {
                objectName: "renameButton"
                visible: list.bar.rename
                enabled: !Storage.busy
                iconName: "edit"
                text: I18n.t("common.rename")
                onClicked: list.renameFile(list.ticked[0])
            }
            AppButton {
                objectName: "xlsxBookButton"
                visible: list.bar.xlsxBook
                enabled: !Storage.busy
                iconName: "download"
                text: I18n.t("storage.xlsxBookBtn", { n: list.ticked.length })
                ToolTip.text: I18n.t("storage.selXlsx", { n: list.ticked.length })
                onClicked: list.exportFiles(list.ticked, "book")
            }
            AppButton {
                objectName: "xlsxFilesButton"
                visible: list.bar.xlsxFiles
                enabled: !Storage.busy
                iconName: "download"
                text: I18n.t("storage.xlsxFilesBtn", { n: list.ticked.length })
                ToolTip.text: I18n.t("storage.selXlsxFiles", { n: list.ticked.length })
                onClicked: list.exportFiles(list.ticked, "files")
            }
            AppButton {
                objectName: "deleteButton"
                visible: list.bar.remove
                enabled: !Storage.busy
                danger: true
                iconName: "trash"
                text: list.withCount("common.delete", list.ticked.length)
                onClicked: list.deleteFiles(list.ticked)
            }
        }
        AppButton {
            objectName: "refreshFilesButton"
            Layout.alignment: Qt.AlignTop
            iconName: "refresh"
            text: I18n.t("common.refresh")
            enabled: !Storage.busy
            onClicked: Storage.loadFilesQml()
        }
    }

    // The headings, over the rows' columns.
    RowLayout {
        objectName: "headings"
        Layout.fillWidth: true
        spacing: 4

        CheckBox {
            objectName: "selectAll"
            visible: list.section.writable
            checked: list.allTicked
            checkable: false
            enabled: Storage.files.length > 0
            Accessible.name: I18n.t("storage.selectAll")
            ToolTip.text: I18n.t("storage.selectAll")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            onClicked: list.tickAll()
        }
        Heading {
            key: "name"
            label: I18n.t("storage.col.name")
            Layout.fillWidth: true
        }
        Heading {
            key: "records"
            label: I18n.t("storage.col.records")
            horizontalAlignment: Text.AlignRight
            visible: list.showRecords
            Layout.preferredWidth: list.recordsWidth
        }
        Heading {
            key: "time"
            label: I18n.t(list.points ? "storage.col.modified" : "storage.col.created")
            Layout.preferredWidth: list.timeWidth
            Layout.leftMargin: 8
        }
        Heading {
            key: "size"
            label: I18n.t("storage.col.size")
            horizontalAlignment: Text.AlignRight
            visible: list.showSize
            Layout.preferredWidth: list.sizeWidth
        }
        Item {
            implicitWidth: 28
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.border
    }

    Text {
        objectName: "emptyText"
        Layout.fillWidth: true
        Layout.topMargin: 12
        visible: Storage.files.length === 0
        text: I18n.t(Storage.filesLoading ? "common.loading" : "storage.noFiles")
        color: Theme.textMuted
        font.pixelSize: 14
        horizontalAlignment: Text.AlignHCenter
    }

    ListView {
        id: view

        objectName: "fileRows"
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: Storage.files.length > 0
        model: list.rows
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.Table

        delegate: Rectangle {
            id: row

            required property var modelData
            readonly property string name: modelData.name
            readonly property bool opened: list.isOpen(name)
            // Dates and sizes follow the interface language.
            readonly property var time: (I18n.locale, FileCells.time(modelData, list.selection.kind))

            objectName: "file:" + name
            width: ListView.view.width
            implicitHeight: 34
            radius: 6
            color: opened ? Theme.accentSoft : rowHover.hovered ? Theme.surface2 : "transparent"
            border.width: activeFocus ? 2 : 0
            border.color: Theme.accent
            activeFocusOnTab: true
            Keys.onReturnPressed: Storage.openFileQml(name)
            Keys.onEnterPressed: Storage.openFileQml(name)
            Keys.onMenuPressed: Menus.openFromKeyboard(mapToItem(null, 0, 0, width, height), list.menuItems(name))
            Accessible.role: Accessible.Row
            Accessible.name: name
            Accessible.selected: opened

            HoverHandler {
                id: rowHover
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton)
                        Menus.openAt(mapToItem(null, mouse.x, mouse.y), list.menuItems(row.name))
                    else
                        Storage.openFileQml(row.name)
                }
            }

            RowLayout {
                anchors.fill: parent
                spacing: 4

                CheckBox {
                    objectName: "tick"
                    visible: list.section.writable
                    checked: list.ticked.includes(row.name)
                    checkable: false
                    Accessible.name: row.name
                    onClicked: list.tick(row.name, !checked)
                }
                Icon {
                    objectName: "activeMarker"
                    visible: row.modelData.active
                    name: "record"
                    size: 12
                    color: Theme.ok
                }
                // Names of one section tend to differ at their end (numbers before a
                // shared extension): elided from the left, that end stays in view.
                Text {
                    objectName: "fileName"
                    Layout.fillWidth: true
                    text: row.name
                    color: Theme.text
                    font.pixelSize: 14
                    font.bold: row.opened
                    elide: Text.ElideLeft
                    ToolTip.text: row.modelData.active ? row.name + " — " + I18n.t("storage.activeFile") : row.name
                    ToolTip.delay: 600
                    ToolTip.visible: nameHover.hovered

                    HoverHandler {
                        id: nameHover
                    }
                }
                Text {
                    objectName: "records"
                    visible: list.showRecords
                    Layout.preferredWidth: list.recordsWidth
                    text: row.modelData.records ?? ""
                    color: Theme.text
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignRight
                }
                Row {
                    objectName: "time"
                    Layout.preferredWidth: list.timeWidth
                    Layout.leftMargin: 8
                    spacing: 0
                    ToolTip.text: row.time.text
                    ToolTip.delay: 600
                    ToolTip.visible: timeHover.hovered && row.time.text !== ""

                    HoverHandler {
                        id: timeHover
                    }
                    Text {
                        text: row.time.text === "" ? "—" : row.time.date
                        color: Theme.text
                        font.pixelSize: 13
                    }
                    Text {
                        visible: row.time.time !== ""
                        leftPadding: fontMetrics.averageCharacterWidth
                        text: row.time.time
                        color: Theme.textMuted
                        font.pixelSize: 13
                    }
                }
                Text {
                    objectName: "size"
                    visible: list.showSize
                    Layout.preferredWidth: list.sizeWidth
                    text: (I18n.locale, FileCells.size(row.modelData.size))
                    color: Theme.textMuted
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignRight
                }
                IconButton {
                    objectName: "fileActions"
                    iconName: "more"
                    title: I18n.t("common.actions")
                    onClicked: Menus.openFromButton(this, mapToItem(null, 0, 0, width, height),
                                                    list.menuItems(row.name))
                }
            }
        }
    }

    FontMetrics {
        id: fontMetrics

        font.pixelSize: 13
    }

    component Heading: Text {
        id: heading

        property string key
        property string label

        text: FileSort.heading(list.order, key, label)
        color: list.order.key === key ? Theme.text : Theme.textMuted
        font.pixelSize: 13
        font.bold: true
        elide: Text.ElideRight
        Accessible.role: Accessible.ColumnHeader
        Accessible.name: text
        objectName: "heading:" + key

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: list.order = FileSort.next(list.order, heading.key)
        }
    }
}
