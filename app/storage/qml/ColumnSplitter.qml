// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Storage
import QtQuick
import QtQuick.Controls

// The 5-pixel separator after a column: a drag with the main button, or Left and
// Right (16 pixels, 64 with Shift) when focused, resizes the column; Home, Enter
// or a double click restore its default. `resized` follows the drag, `committed`
// asks to store the width.
Rectangle {
    id: splitter

    required property int column // StorageColumns.Column
    required property int current // the column's shown width
    required property int other // the other column's shown width
    required property int workspace

    property int startWidth: 0
    property real startX: 0
    property bool dragging: false

    signal resized(int width)
    signal committed(int width)

    implicitWidth: 5
    color: activeFocus || area.containsMouse || area.pressed ? Theme.accent : "transparent"
    activeFocusOnTab: true
    Accessible.role: Accessible.Separator
    Accessible.name: I18n.t("storage.resizeCol")
    Accessible.description: StorageColumns.minimum(column) + " – " + current

    function dragTo(sceneX) {
        return StorageColumns.dragged(column, startWidth, sceneX - startX, workspace, other)
    }

    Keys.onPressed: event => {
        const width = StorageColumns.keyWidth(column, current, event.key, (event.modifiers & Qt.ShiftModifier) !== 0,
                                              workspace, other)
        if (width < 0)
            return
        event.accepted = true
        committed(width)
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1
        height: parent.height
        color: Theme.border
    }

    MouseArea {
        id: area

        anchors.fill: parent
        anchors.leftMargin: -3
        anchors.rightMargin: -3
        hoverEnabled: true
        cursorShape: Qt.SplitHCursor
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        ToolTip.text: I18n.t("storage.resizeCol")
        ToolTip.delay: 600
        ToolTip.visible: containsMouse && !pressed

        onPressed: mouse => {
            splitter.startWidth = splitter.current
            splitter.startX = mapToItem(null, mouse.x, 0).x
            splitter.dragging = false
        }
        onPositionChanged: mouse => {
            if (!pressed)
                return
            splitter.dragging = true
            splitter.resized(splitter.dragTo(mapToItem(null, mouse.x, 0).x))
        }
        // A click without travel (as in a double click) stores nothing.
        onReleased: mouse => {
            if (splitter.dragging)
                splitter.committed(splitter.dragTo(mapToItem(null, mouse.x, 0).x))
        }
        onDoubleClicked: splitter.committed(StorageColumns.defaultWidth(splitter.column))
    }
}
