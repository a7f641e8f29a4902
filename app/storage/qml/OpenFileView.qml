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
            id: loader

            // The store's open file as it was when this view was built.
            required property var modelData

            objectName: "fileViewLoader"
            width: root.width
            height: root.height
            sourceComponent: ({ metr: pointsView, a: ascanView, b: bscanView })[modelData.kind]

            Component {
                id: pointsView

                PointsView {
                    file: loader.modelData
                }
            }
            Component {
                id: ascanView

                AScanView {
                    file: loader.modelData
                }
            }
            Component {
                id: bscanView

                BScanView {
                    file: loader.modelData
                }
            }
        }
    }
}
