// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick

// A muted line in place of what a file does not have.
Text {
    color: Theme.textMuted
    font.pixelSize: 14
    wrapMode: Text.Wrap
}
