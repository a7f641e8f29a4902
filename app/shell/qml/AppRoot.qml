// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Storage
import QtQuick
import QtQuick.Layouts

// The frame: header, connection banner, the current workspace and, when compact,
// the workspace tabs; the dialog and context-menu hosts lie above it all.
Item {
    id: root

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AppHeader {
            Layout.fillWidth: true
        }

        ConnectionBanner {
            Layout.fillWidth: true
        }

        // Where the live recording went, in whichever workspace is open.
        StatusLine {
            objectName: "liveSavedLine"
            Layout.fillWidth: true
            Layout.margins: 8
            text: Live.savedFile !== "" ? I18n.t("live.savedTo", { path: Live.savedFile }) : ""
            actionText: I18n.t("storage.showFolder")
            onClosed: Live.clearSavedFile()
            onAction: Live.showSavedFolderQml()
        }

        // Each workspace is loaded when first shown and kept after, with its state.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Repeater {
                model: [
                    { id: "device", source: "qrc:/Velmora/Shell/DeviceWorkspace.qml" },
                    { id: "storage", source: "qrc:/Velmora/Storage/StorageWorkspace.qml" }
                ]

                delegate: Loader {
                    required property var modelData
                    readonly property bool shown: UiState.workspace === modelData.id
                    property bool visited: false

                    objectName: shown ? "workspace" : ""
                    anchors.fill: parent
                    visible: shown
                    active: shown || visited
                    source: modelData.source
                    onLoaded: visited = true
                }
            }
        }

        WorkspaceTabs {
            objectName: "workspaceTabs"
            Layout.fillWidth: true
            visible: LayoutState.compact
        }
    }

    // Alt+Left and the mouse's back button step back like a phone's back key.
    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: BackStack.run()
    }

    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: BackStack.run()
    }

    DialogHost {
        anchors.fill: parent
    }

    ContextMenuHost {
        anchors.fill: parent
    }
}
