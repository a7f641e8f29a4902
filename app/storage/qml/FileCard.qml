// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Layouts

// A card of a file view: the surface with its border around a column of content.
Rectangle {
    id: card

    default property alias content: column.data
    property alias spacing: column.spacing

    implicitHeight: column.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: column

        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10
    }
}
