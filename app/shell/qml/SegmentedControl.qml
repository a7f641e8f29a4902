// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls

// A segmented group of options ({id, key, icon (optional)}) with the current one raised;
// Left and Right move the choice. Icons only shows each name as a tooltip.
Rectangle {
    id: group

    property var options: []
    property string current
    property bool iconsOnly: false
    property string objectPrefix
    property int segmentRole: Accessible.RadioButton

    signal chosen(string id)
    signal segmentFocused(Item segment)

    implicitWidth: segments.implicitWidth + 6
    implicitHeight: segments.implicitHeight + 6
    radius: Theme.radius
    color: Theme.surface2

    Row {
        id: segments

        anchors.centerIn: parent
        spacing: 2

        Repeater {
            id: repeater

            model: group.options

            delegate: AbstractButton {
                id: segment

                required property var modelData
                required property int index
                readonly property bool selected: group.current === modelData.id

                function step(by) {
                    const next = repeater.itemAt((index + by + repeater.count) % repeater.count)
                    next.forceActiveFocus(Qt.TabFocusReason)
                    group.chosen(next.modelData.id)
                }

                objectName: group.objectPrefix + modelData.id
                text: I18n.t(modelData.key)
                implicitWidth: group.iconsOnly ? 36 : implicitContentWidth + leftPadding + rightPadding
                implicitHeight: 28
                leftPadding: group.iconsOnly ? 0 : 12
                rightPadding: group.iconsOnly ? 0 : 12
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                onClicked: group.chosen(modelData.id)
                Keys.onReturnPressed: group.chosen(modelData.id)
                Keys.onEnterPressed: group.chosen(modelData.id)
                Keys.onLeftPressed: step(-1)
                Keys.onRightPressed: step(1)
                onActiveFocusChanged: if (activeFocus) group.segmentFocused(segment)

                Accessible.role: group.segmentRole
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.selectable: true
                Accessible.selected: selected

                ToolTip.text: text
                ToolTip.visible: group.iconsOnly && (hovered || visualFocus)
                ToolTip.delay: hovered ? 600 : 0

                background: Rectangle {
                    radius: Theme.radius - 2
                    color: segment.selected ? Theme.surface : "transparent"
                    border.width: segment.visualFocus ? 2 : (segment.selected ? 1 : 0)
                    border.color: segment.visualFocus ? Theme.accent : Theme.border
                }

                contentItem: Item {
                    implicitWidth: content.implicitWidth
                    implicitHeight: content.implicitHeight

                    Row {
                        id: content

                        anchors.centerIn: parent
                        spacing: 6

                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: name !== ""
                            name: segment.modelData.icon || ""
                            color: segment.selected ? (group.iconsOnly ? Theme.accent : Theme.text)
                                                    : segment.hovered ? Theme.text : Theme.textMuted
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !group.iconsOnly
                            text: segment.text
                            color: segment.selected ? Theme.text : Theme.textMuted
                            font.pixelSize: 14
                        }
                    }
                }
            }
        }
    }
}
