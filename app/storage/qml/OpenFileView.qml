import Velmora.Shell
import QtQuick

// The open file's view, chosen by its section and built anew for every file the
// store opens (also when it re-reads the same file after a change).
Item {
    id: root

    readonly property var views: ({ metr: "PointsView.qml", a: "AScanView.qml", b: "BScanView.qml" })

    objectName: "openFileView"

    Repeater {
        model: Storage.open ? [Storage.open] : []

        Loader {
            required property var modelData

            objectName: "fileViewLoader"
            width: root.width
            height: root.height
            Component.onCompleted: setSource(root.views[modelData.kind], { file: modelData })
        }
    }
}
