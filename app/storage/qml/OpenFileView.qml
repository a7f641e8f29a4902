// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick

// The open file's view, chosen by its section and built anew for every file the
// store opens (also when it re-reads the same file after a change).
Item {
    id: root

    objectName: "openFileView"

    Repeater {
        model: Storage.openList

        Loader {
            // The store's open file as it was when this view was built.
            required property var modelData

            objectName: "fileViewLoader"
            width: root.width
            height: root.height
            // Only the view of the open file's kind is loaded.
            Component.onCompleted: setSource({
                metr: "qrc:/Velmora/Storage/PointsView.qml",
                a: "qrc:/Velmora/Storage/AScanView.qml",
                b: "qrc:/Velmora/Storage/BScanView.qml"
            }[modelData.kind], { file: modelData })
        }
    }
}
