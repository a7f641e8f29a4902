// SPDX-License-Identifier: MIT
import QtQuick

// A popup made when it is first opened and kept after, so that a window does not
// build the popups it starts without. `sourceComponent` is the popup; it hangs from
// this item's parent, as it would if it were declared there.
Loader {
    id: lazy

    readonly property bool opened: item ? item.opened : false

    function open() {
        active = true
        item.open()
    }

    function close() {
        if (item)
            item.close()
    }

    function toggle() {
        if (opened)
            close()
        else
            open()
    }

    visible: false
    active: false
    onLoaded: item.parent = parent
}
