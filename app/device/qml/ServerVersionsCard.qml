// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The versions the firmware server lists for the gauge's model, highest first,
// each with its date, tags, size, note, warnings and Install (or its download's
// progress); Check asks the server again.
Rectangle {
    id: card

    readonly property bool downloading: Firmware.downloading !== ""
    // The listed versions; the store's by default.
    property var versions: Firmware.versions

    implicitHeight: content.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: content

        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            CardTitle {
                Layout.fillWidth: true
                icon: "download"
                text: I18n.t("fwsrv.title")
            }

            AppButton {
                objectName: "checkServer"
                visible: Firmware.model !== ""
                iconName: "refresh"
                text: I18n.t("fwsrv.check")
                enabled: !Firmware.checking && !card.downloading
                onClicked: Firmware.check(true)
            }
        }

        Text {
            objectName: "serverLoading"
            visible: Firmware.loading
            text: I18n.t("common.loading")
            color: Theme.textMuted
            font.pixelSize: 14
        }

        Warning {
            objectName: "serverError"
            visible: !Firmware.loading && Firmware.serverError !== ""
            text: Firmware.serverError
        }

        // Positioners rather than layouts: a row's height follows its wrapped texts
        // as they settle, so each Install button stays inside its own row.
        Column {
            id: versionList

            Layout.fillWidth: true
            spacing: 10

            Repeater {
                model: card.versions

                delegate: Column {
                    id: row

                    required property var modelData
                    required property int index

                    objectName: "version-" + modelData.version
                    width: versionList.width
                    spacing: 6

                    Rectangle {
                        width: row.width
                        height: 1
                        visible: row.index > 0
                        color: Theme.border
                    }

                    Flow {
                        width: row.width
                        spacing: 8

                        Text {
                            text: row.modelData.version
                            color: Theme.text
                            font.pixelSize: 15
                            font.bold: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Text {
                            visible: text !== ""
                            text: row.modelData.date
                            color: Theme.textMuted
                            font.pixelSize: 13
                            topPadding: 2
                        }

                        Tag {
                            visible: row.modelData.current
                            text: I18n.t("fwsrv.current")
                            tint: Theme.textMuted
                        }

                        Tag {
                            visible: row.modelData.newer
                            text: I18n.t("fwsrv.newer")
                            tint: Theme.accent
                        }

                        Text {
                            text: row.modelData.size
                            color: Theme.textMuted
                            font.pixelSize: 13
                            topPadding: 2
                        }
                    }

                    Text {
                        width: row.width
                        visible: text !== ""
                        text: row.modelData.notes
                        color: Theme.text
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }

                    Repeater {
                        model: row.modelData.warnings

                        delegate: Warning {
                            required property string modelData

                            width: row.width
                            text: modelData
                        }
                    }

                    RowLayout {
                        width: row.width
                        visible: Firmware.downloading === row.modelData.version
                        spacing: 8

                        ProgressBar {
                            Layout.fillWidth: true
                            from: 0
                            to: Math.max(1, Firmware.expected)
                            value: Firmware.received
                        }

                        AppButton {
                            text: I18n.t("common.cancel")
                            onClicked: Firmware.cancelDownload()
                        }
                    }

                    AppButton {
                        objectName: "install-" + row.modelData.version
                        visible: Firmware.downloading !== row.modelData.version
                        primary: row.modelData.primary
                        iconName: "download"
                        text: I18n.t("fwsrv.install")
                        Accessible.name: I18n.t("fwsrv.installVersion", { version: row.modelData.version })
                        enabled: !Connection.firmwareUpdate.busy && !card.downloading
                        onClicked: Firmware.installVersionQml(row.modelData.version)
                    }
                }
            }
        }

        Text {
            objectName: "installError"
            Layout.fillWidth: true
            visible: text !== ""
            text: Firmware.installError
            color: Theme.danger
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    // A warning line with its sign.
    component Warning: RowLayout {
        property alias text: label.text

        Layout.fillWidth: true
        spacing: 8

        Icon {
            Layout.alignment: Qt.AlignTop
            name: "warning"
            size: 16
            color: Theme.warn
        }

        Text {
            id: label

            Layout.fillWidth: true
            color: Theme.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    // A small outlined tag.
    component Tag: Rectangle {
        property alias text: label.text
        property color tint

        implicitWidth: label.implicitWidth + 12
        implicitHeight: label.implicitHeight + 4
        radius: height / 2
        color: "transparent"
        border.color: tint

        Text {
            id: label

            anchors.centerIn: parent
            color: parent.tint
            font.pixelSize: 12
        }
    }
}
