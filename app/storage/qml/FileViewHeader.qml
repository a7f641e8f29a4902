// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The file's name as the view's heading, its non-empty sub-texts and the Export
// button opening the menu of `exportItems` ({label, action, disabled}).
RowLayout {
    id: header

    property string name
    property var subTexts: []
    property var exportItems: []
    property bool disabled: false

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        // Elided from the left like the file table's names, so the distinguishing end stays.
        Text {
            objectName: "fileName"
            Layout.fillWidth: true
            text: header.name
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideLeft
            Accessible.role: Accessible.Heading
            Accessible.name: text
            ToolTip.visible: nameHover.hovered
            ToolTip.delay: 500
            ToolTip.text: text

            HoverHandler {
                id: nameHover
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 12

            Repeater {
                model: header.subTexts.filter(text => !!text)

                Text {
                    required property string modelData

                    text: modelData
                    color: Theme.textMuted
                    font.pixelSize: 13
                }
            }
        }
    }

    AppButton {
        id: exportButton

        objectName: "exportButton"
        Layout.alignment: Qt.AlignTop
        text: I18n.t("common.export")
        iconName: "download"
        chevron: true
        enabled: !header.disabled
        onClicked: Menus.openFromButton(exportButton, exportButton.mapToItem(null, 0, 0, width, height),
                                        header.exportItems)
    }
}
