import Velmora.Shell
import QtQuick

// The Storage workspace: sources, projects and sections, the section's files and the open file.
Item {
    id: workspace

    objectName: "storageWorkspace"

    Component.onCompleted: Storage.initQml()
}
