// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The scrolling column every file view lays its parts out in.
Flickable {
    id: page

    default property alias content: column.data

    contentWidth: width
    contentHeight: column.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column

        x: 16
        y: 16
        width: page.width - 32
        spacing: 12
    }
}
