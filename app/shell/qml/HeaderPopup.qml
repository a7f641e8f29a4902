// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A popup hanging from a header control: below it and right-aligned in the wide
// layout, fixed 52 px from the window's top and 8 px from its sides in the compact
// one; its content scrolls when the window is too short. While open, the back
// action closes it.
Popup {
    id: popup

    // The popup's width in the wide layout.
    property real wideWidth: 290
    // The column of content; children go into it.
    default property alias content: column.data
    property alias columnSpacing: column.spacing
    property alias flickable: flick
    // What assistive technology announces for the popup.
    property string title
    property int role: Accessible.Dialog
    property bool compact: LayoutState.compact

    // The header control's position in the window, taken when the popup opens.
    property point origin: Qt.point(0, 0)
    property int backLayer: 0
    readonly property Item anchorItem: parent
    readonly property Item windowItem: anchorItem ? anchorItem.Window.contentItem : null
    readonly property real windowWidth: windowItem ? windowItem.width : 1000
    readonly property real windowHeight: windowItem ? windowItem.height : 800

    // Scrolls the content so that `item` is in view.
    function ensureVisible(item) {
        const top = item.mapToItem(column, 0, 0).y
        if (top < flick.contentY)
            flick.contentY = top
        else if (top + item.height > flick.contentY + flick.height)
            flick.contentY = top + item.height - flick.height
    }

    focus: true
    width: compact ? windowWidth - 16 : Math.min(wideWidth, windowWidth - 32)
    height: Math.min(implicitHeight, Math.max(120, compact ? windowHeight - 68
                                                           : windowHeight - origin.y - anchorItem.height - 16))
    x: compact ? 8 - origin.x
               : Math.max(16 - origin.x, Math.min(anchorItem.width - width, windowWidth - 16 - width - origin.x))
    y: compact ? 52 - origin.y : anchorItem.height + 6

    onAboutToShow: {
        origin = anchorItem.mapToItem(null, 0, 0)
        flick.contentY = 0
    }
    onOpened: backLayer = BackStack.push(() => popup.close())
    onClosed: {
        BackStack.remove(backLayer)
        backLayer = 0
    }
    Component.onDestruction: if (backLayer) BackStack.remove(backLayer)

    background: PanelBackground {}

    contentItem: Flickable {
        id: flick

        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: popup.role
        Accessible.name: popup.title

        ScrollBar.vertical: ScrollBar {
            policy: flick.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column

            width: flick.width
        }
    }
}
