// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick

// One of a tree row's tools. The pointer's shortcut only: from the keyboard the
// row's menu holds the same actions, so a tool is no Tab stop.
IconButton {
    focusPolicy: Qt.NoFocus
}
