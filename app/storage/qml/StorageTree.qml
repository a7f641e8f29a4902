// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "exportmenu.js" as ExportMenu

// The storage tree: every source with its projects, each project with its points,
// A-scan and B-scan sections. Rows carry their tools and an Actions menu.
//
// The keyboard reaches the tree with one Tab stop, which lands on the row last
// focused (else the selected one, else the first). Up and Down move between the
// rows, Home and End to the first and last; Right opens a closed node or goes to
// its first child, Left closes an open node or goes to its parent. The rows take
// Enter, Space, the Menu key and Shift+F10 themselves.
Flickable {
    id: tree

    objectName: "storageTree"

    // The row the Tab stop lands on, by its object name; empty before any.
    property string currentRowName
    readonly property Item focusedRow: {
        const item = Window.activeFocusItem
        return item && item.isTreeRow ? item : null
    }

    readonly property var sections: [
        { kind: "metr", key: "storage.points", icon: "file" },
        { kind: "a", key: "storage.ascan", icon: "activity" },
        { kind: "b", key: "storage.bscan", icon: "image" }
    ]

    function isOpen(key, byDefault) {
        const open = Storage.expanded[key]
        return open === undefined ? byDefault : open
    }

    function isSelected(source, project, kind) {
        const selected = Storage.selection
        return !!selected && selected.sourceId === source.id && selected.project === project.name
               && selected.kind === kind
    }

    // ---- keyboard ----

    // The rows shown, top to bottom: the layouts stack their children in the
    // order of their models, so the item tree holds them in that order even
    // before it is laid out.
    function rows() {
        const found = []
        const collect = item => {
            for (let at = 0; at < item.children.length; ++at) {
                const child = item.children[at]
                if (!child.visible)
                    continue
                if (child.isTreeRow)
                    found.push(child)
                else
                    collect(child)
            }
        }
        collect(blocks)
        return found
    }

    function focusRow(row) {
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason)
    }

    // Where the Tab stop lands.
    function tabRow() {
        const shown = rows()
        return shown.find(row => row.objectName === currentRowName) || shown.find(row => row.selected) || shown[0]
    }

    function moveFrom(row, step) {
        const shown = rows()
        const at = shown.indexOf(row) + step
        if (at >= 0 && at < shown.length)
            focusRow(shown[at])
    }

    // The nearest row above that is one level up.
    function parentOf(row) {
        const shown = rows()
        for (let at = shown.indexOf(row) - 1; at >= 0; --at) {
            if (shown[at].depth < row.depth)
                return shown[at]
        }
        return null
    }

    // Scrolls just enough to show the row whole.
    function reveal(row) {
        const top = row.mapToItem(blocks, 0, 0).y
        if (top < contentY)
            contentY = top
        else if (top + row.height > contentY + height)
            contentY = Math.min(top + row.height - height, Math.max(0, contentHeight - height))
    }

    function focusBefore() {
        const before = tree.nextItemInFocusChain(false)
        if (before)
            before.forceActiveFocus(Qt.BacktabFocusReason)
    }

    function navigate(row, event) {
        switch (event.key) {
        case Qt.Key_Down:
            moveFrom(row, 1)
            break
        case Qt.Key_Up:
            moveFrom(row, -1)
            break
        case Qt.Key_Home:
            focusRow(rows()[0])
            break
        case Qt.Key_End:
            focusRow(rows().slice(-1)[0])
            break
        case Qt.Key_Right:
            if (row.expandable && !row.expanded)
                row.toggled()
            else if (row.expandable)
                moveFrom(row, 1)
            break
        case Qt.Key_Left:
            if (row.expandable && row.expanded)
                row.toggled()
            else
                focusRow(parentOf(row))
            break
        case Qt.Key_Backtab:
            // The rows are outside the Tab chain: Shift+Tab leaves the tree from its own stop.
            focusBefore()
            break
        default:
            return
        }
        event.accepted = true
    }

    // An empty tree has no row to land on.
    activeFocusOnTab: Storage.sources.length > 0
    onActiveFocusChanged: {
        if (activeFocus)
            focusRow(tabRow())
    }
    onFocusedRowChanged: {
        if (focusedRow) {
            currentRowName = focusedRow.objectName
            reveal(focusedRow)
        }
    }
    Keys.onPressed: event => {
        if (focusedRow)
            navigate(focusedRow, event)
    }

    // ---- dialogs ----

    function newProject(source) {
        Dialogs.prompt({ title: I18n.t("storage.newProject"), ok: I18n.t("common.create"),
                         value: Storage.newProjectDefault(source.id), validate: text => Storage.projectNameProblem(text) })
            .then(name => {
                if (name !== null)
                    Storage.createProjectQml(source.id, name)
            })
    }

    function renameProject(source, project) {
        Dialogs.prompt({ title: I18n.t("storage.renameProject"), ok: I18n.t("common.rename"), value: project.name,
                         validate: text => Storage.projectNameProblem(text) })
            .then(name => {
                if (name !== null && name !== project.name)
                    Storage.renameProjectQml(source.id, project.name, name)
            })
    }

    function deleteProject(source, project) {
        const ask = Storage.deleteProjectConfirmText(project.name)
        Dialogs.confirm({ title: ask.title, text: ask.text, ok: I18n.t("common.delete"), danger: true })
            .then(yes => {
                if (yes)
                    Storage.deleteProjectQml(source.id, project.name)
            })
    }

    // ---- menus ----

    // The store's two export items as menu items.
    function exportItems(source, project, kind, count, bookKey, filesKey) {
        return ExportMenu.items(Storage, { sourceId: source.id, prj: project.name, kind: kind, count: count,
                                           book: I18n.t(bookKey), files: I18n.t(filesKey) })
    }

    function sourceMenu(source) {
        const gauge = source.kind === "device"
        const projects = Storage.projects[source.id] || []
        return [
            gauge && { label: I18n.t("storage.saveAllToPc") + "…", icon: "download",
                       disabled: Storage.busy || !!Storage.task || projects.length === 0,
                       action: () => Storage.saveAllProjectsNotifyQml(source.id) },
            null,
            source.writable && { label: I18n.t("storage.newProject") + "…", icon: "plus",
                                 disabled: Storage.busy || !!Storage.task, action: () => newProject(source) },
            { label: I18n.t("common.refresh"), icon: "refresh", action: () => Storage.loadProjectsQml(source.id) },
            !gauge && { label: I18n.t("storage.closeSource"), icon: "close", action: () => Storage.closeQml(source.id) }
        ]
    }

    function projectMenu(source, project) {
        const gauge = source.kind === "device"
        const named = source.writable && project.name !== ""
        return [
            gauge && !project.current && { label: I18n.t("storage.makeCurrent"), icon: "star",
                                           disabled: Storage.busy,
                                           action: () => Storage.makeCurrentQml(source.id, project.name) },
            gauge && { label: I18n.t("storage.saveToPc") + "…", icon: "download", disabled: Storage.busy,
                       action: () => Storage.saveProjectToPcQml(source.id, project.name) },
            ...exportItems(source, project, "metr", project.metr, "storage.exportXlsx", "storage.exportXlsxFiles"),
            null,
            named && { label: I18n.t("common.rename") + "…", icon: "edit", disabled: Storage.busy,
                       action: () => renameProject(source, project) },
            named && { label: I18n.t("common.delete"), icon: "trash", danger: true, disabled: Storage.busy,
                       action: () => deleteProject(source, project) }
        ]
    }

    function sectionMenu(source, project, kind) {
        const report = ExportMenu.sectionReportItem(Storage, Reports, I18n.t("export.pdf"),
                                                    { sourceId: source.id, prj: project.name, kind: kind,
                                                      count: project[kind] })
        if (kind === "a")
            return [report]
        return [...exportItems(source, project, kind, project[kind], "storage.sectionXlsx", "storage.sectionXlsxFiles"),
                report]
    }

    contentHeight: blocks.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: blocks

        width: tree.width
        spacing: 2

        Repeater {
            model: Storage.sources

            ColumnLayout {
                id: block

                required property var modelData
                readonly property var source: modelData
                readonly property bool ready: source.state === "ready"
                readonly property bool gauge: source.kind === "device"
                readonly property bool open: tree.isOpen(source.id, true)

                Layout.fillWidth: true
                spacing: 2

                TreeRow {
                    objectName: "source:" + block.source.id
                    Layout.fillWidth: true
                    expandable: true
                    expanded: block.open
                    iconName: block.gauge ? "handheld" : "folder"
                    label: block.source.label
                    title: block.gauge ? block.source.label : block.source.root
                    menu: block.ready ? () => tree.sourceMenu(block.source) : null
                    onToggled: Storage.toggleExpanded(block.source.id)
                    onActivated: Storage.toggleExpanded(block.source.id)

                    TreeTool {
                        objectName: "saveAllButton"
                        visible: block.ready && block.gauge
                        enabled: !Storage.task
                        iconName: "download"
                        title: I18n.t("storage.saveAllToPc")
                        onClicked: Storage.saveAllProjectsNotifyQml(block.source.id)
                    }
                    TreeTool {
                        objectName: "newProjectButton"
                        visible: block.ready && block.source.writable
                        enabled: !Storage.busy && !Storage.task
                        iconName: "plus"
                        title: I18n.t("storage.newProject")
                        onClicked: tree.newProject(block.source)
                    }
                    TreeTool {
                        objectName: "refreshButton"
                        visible: block.ready
                        iconName: "refresh"
                        title: I18n.t("common.refresh")
                        onClicked: Storage.loadProjectsQml(block.source.id)
                    }
                    TreeTool {
                        objectName: "closeSourceButton"
                        visible: !block.gauge
                        iconName: "close"
                        title: I18n.t("storage.closeSource")
                        onClicked: Storage.closeQml(block.source.id)
                    }
                }

                Text {
                    objectName: "sourceState"
                    Layout.fillWidth: true
                    Layout.leftMargin: 36
                    visible: block.open && !block.ready
                    text: block.source.state === "permission" ? I18n.t("storage.needPermission")
                                                              : block.source.error || ""
                    color: block.source.state === "error" ? Theme.danger : Theme.textMuted
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }

                Repeater {
                    model: block.open && block.ready ? Storage.projects[block.source.id] || [] : []

                    ColumnLayout {
                        id: node

                        required property var modelData
                        readonly property var project: modelData
                        readonly property string key: block.source.id + "/" + project.name
                        readonly property bool open: tree.isOpen(key, false)
                        readonly property bool named: block.source.writable && project.name !== ""

                        Layout.fillWidth: true
                        spacing: 2

                        TreeRow {
                            objectName: "project:" + node.project.name
                            Layout.fillWidth: true
                            depth: 1
                            expandable: true
                            expanded: node.open
                            iconName: "folder"
                            label: (I18n.locale, Storage.displayName(node.project.name))
                            muted: node.project.name === ""
                            markTitle: node.project.current ? I18n.t("storage.currentProject") : ""
                            menu: () => tree.projectMenu(block.source, node.project)
                            onToggled: Storage.toggleExpanded(node.key)
                            onActivated: Storage.toggleExpanded(node.key)

                            TreeTool {
                                objectName: "makeCurrentButton"
                                visible: block.gauge && !node.project.current
                                enabled: !Storage.busy
                                iconName: "star"
                                title: I18n.t("storage.makeCurrent")
                                onClicked: Storage.makeCurrentQml(block.source.id, node.project.name)
                            }
                            TreeTool {
                                objectName: "saveProjectButton"
                                visible: block.gauge
                                enabled: !Storage.busy
                                iconName: "download"
                                title: I18n.t("storage.saveToPc")
                                onClicked: Storage.saveProjectToPcQml(block.source.id, node.project.name)
                            }
                            TreeTool {
                                objectName: "renameProjectButton"
                                visible: node.named
                                enabled: !Storage.busy
                                iconName: "edit"
                                title: I18n.t("common.rename")
                                onClicked: tree.renameProject(block.source, node.project)
                            }
                            TreeTool {
                                objectName: "deleteProjectButton"
                                visible: node.named
                                enabled: !Storage.busy
                                iconName: "trash"
                                iconColor: Theme.danger
                                title: I18n.t("common.delete")
                                onClicked: tree.deleteProject(block.source, node.project)
                            }
                        }

                        Repeater {
                            model: node.open ? tree.sections : []

                            TreeRow {
                                required property var modelData

                                objectName: "section:" + node.project.name + ":" + modelData.kind
                                Layout.fillWidth: true
                                depth: 2
                                iconName: modelData.icon
                                label: I18n.t(modelData.key)
                                selected: tree.isSelected(block.source, node.project, modelData.kind)
                                menu: () => tree.sectionMenu(block.source, node.project, modelData.kind)
                                badge: node.project[modelData.kind]
                                onActivated: Storage.selectQml(block.source.id, node.project.name, modelData.kind)
                            }
                        }
                    }
                }
            }
        }
    }
}
