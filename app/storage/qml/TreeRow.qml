// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One row of the storage tree: the triangle of an openable node, an icon, the
// label, the row's tools (while the pointer is on the row or it is selected) and
// its Actions button. A right click (or the Menu key, or Shift+F10) opens the same
// menu as the Actions button; a click on the label (or Enter or Space) activates
// the row. The tree moves the keyboard focus between rows; the row itself is
// reached by no Tab stop of its own.
Rectangle {
    id: row

    // Marks the tree's rows for the tree's keyboard navigation.
    readonly property bool isTreeRow: true

    property int depth: 0
    property bool expandable: false
    property bool expanded: false
    property string iconName
    property string label
    property string title: label
    property bool muted: false
    property bool selected: false
    // Shown after the label whatever the pointer: a count, and a marker titled `markTitle` when set.
    property string badge
    property string markTitle
    // Answers the Actions menu's items; null: no menu.
    property var menu: null
    default property alias tools: toolRow.data

    signal toggled()
    signal activated()

    function openMenuFromKeyboard() {
        if (menu)
            Menus.openFromKeyboard(mapToItem(null, 0, 0, width, height), menu())
    }

    implicitHeight: 32
    radius: 6
    color: selected ? Theme.accentSoft : hover.hovered ? Theme.surface2 : "transparent"
    border.width: activeFocus ? 2 : 0
    border.color: Theme.accent
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Keys.onSpacePressed: activated()
    Keys.onMenuPressed: openMenuFromKeyboard()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            openMenuFromKeyboard()
            event.accepted = true
        }
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: label
    Accessible.selected: selected

    HoverHandler {
        id: hover
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                if (row.menu)
                    Menus.openAt(mapToItem(null, mouse.x, mouse.y), row.menu())
            } else {
                row.activated()
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 2 + row.depth * 16
        anchors.rightMargin: 2
        spacing: 4

        IconButton {
            objectName: "toggle"
            opacity: row.expandable ? 1 : 0
            enabled: row.expandable
            focusPolicy: Qt.NoFocus
            iconName: "chevron-right"
            iconSize: 14
            iconColor: Theme.textMuted
            title: row.expandable ? I18n.t(row.expanded ? "storage.collapse" : "storage.expand") : ""
            rotation: row.expanded ? 90 : 0
            Accessible.role: Accessible.Button
            Accessible.checkable: true
            Accessible.checked: row.expanded
            onClicked: row.toggled()
        }
        Icon {
            name: row.iconName
            color: row.selected ? Theme.accent : Theme.textMuted
        }
        Text {
            objectName: "label"
            Layout.fillWidth: true
            text: row.label
            color: row.muted ? Theme.textMuted : Theme.text
            font.pixelSize: 14
            font.bold: row.depth === 0
            elide: Text.ElideMiddle
            ToolTip.text: row.title
            ToolTip.delay: 600
            ToolTip.visible: labelHover.hovered && row.title !== ""

            HoverHandler {
                id: labelHover
            }
        }
        Icon {
            objectName: "marker"
            visible: row.markTitle !== ""
            name: "star-filled"
            color: Theme.accent
            Accessible.role: Accessible.StaticText
            Accessible.name: row.markTitle
            ToolTip.text: row.markTitle
            ToolTip.visible: markerHover.hovered

            HoverHandler {
                id: markerHover
            }
        }
        Text {
            objectName: "badge"
            visible: row.badge !== ""
            text: row.badge
            color: Theme.textMuted
            font.pixelSize: 13
        }
        // The tools fade in and take clicks only once fully shown: a click that
        // comes with the pointer's arrival (before the row has laid them out in
        // their place) reaches what the user saw there, never a hidden tool.
        RowLayout {
            id: toolRow

            objectName: "tools"
            opacity: hover.hovered || row.selected ? 1 : 0
            visible: opacity > 0
            enabled: opacity === 1
            spacing: 0

            Behavior on opacity {
                NumberAnimation {
                    duration: 120
                }
            }
        }
        // Kept in place without a menu, so that the counts line up.
        IconButton {
            objectName: "actionsButton"
            opacity: row.menu ? 1 : 0
            enabled: !!row.menu
            focusPolicy: Qt.NoFocus
            iconName: "more"
            title: I18n.t("common.actions")
            onClicked: Menus.openFromButton(this, mapToItem(null, 0, 0, width, height), row.menu())
        }
    }
}
