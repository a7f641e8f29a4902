// SPDX-License-Identifier: MIT
import Velmora.Device
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Resetting the gauge's settings and erasing its memory, each confirmed by typing
// the gauge's serial number; closed until the user opens it.
Rectangle {
    id: card

    readonly property bool idle: !Params.busy && !Danger.saving
    readonly property var summary: Danger.summary
    readonly property var task: Storage.task

    implicitHeight: content.implicitHeight + 32
    radius: Theme.radius
    color: Theme.surface
    border.color: Theme.danger

    // The typed-serial prompt in the danger style; `run` gets the confirmed text.
    function confirmTyped(titleKey, textKey, okKey, run) {
        Dialogs.prompt({
            title: I18n.t(titleKey),
            text: I18n.t(textKey) + " " + I18n.t("danger.typeSn", { sn: Danger.serial }),
            ok: I18n.t(okKey),
            danger: true,
            value: "",
            validate: typed => Danger.serialMessage(typed)
        }).then(typed => {
            if (typed !== null)
                run(typed)
        })
    }

    ColumnLayout {
        id: content

        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10

        CardTitle {
            Layout.fillWidth: true
            icon: "warning"
            text: I18n.t("danger.title")
            iconColor: Theme.danger
        }

        Text {
            Layout.fillWidth: true
            visible: !Danger.open
            text: I18n.t("danger.hidden")
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }

        AppButton {
            objectName: "dangerShow"

            Layout.maximumWidth: content.width
            visible: !Danger.open
            text: I18n.t("danger.show")
            onClicked: Danger.showCard()
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: Danger.open
            spacing: 10

            Step {
                title: I18n.t("danger.reset")
                text: I18n.t("danger.resetText")
            }
            AppButton {
                objectName: "dangerReset"
                Layout.maximumWidth: content.width
                danger: true
                text: I18n.t("danger.reset")
                enabled: card.idle && Danger.serial !== ""
                onClicked: card.confirmTyped("danger.resetTitle", "danger.resetText", "danger.reset",
                                             typed => Danger.resetQml(typed))
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                height: 1
                color: Theme.border
            }

            Step {
                title: I18n.t("danger.erase")
                text: I18n.t("danger.eraseText")
            }
            Text {
                objectName: "dangerSummary"
                Layout.fillWidth: true
                visible: !!card.summary
                text: card.summary ? I18n.t("danger.summary", card.summary) : ""
                color: Theme.text
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: "dangerSaveAll"
                Layout.maximumWidth: content.width
                visible: !!card.summary && card.summary.files > 0
                iconName: "download"
                text: I18n.t("danger.saveAll")
                ToolTip.text: text
                enabled: card.idle
                onClicked: Danger.saveAllQml()
            }
            Text {
                Layout.fillWidth: true
                visible: !!card.task
                text: card.task ? card.task.label + ": " + card.task.done + " / " + card.task.total : ""
                color: Theme.textMuted
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                visible: Params.busy === "erase"
                text: I18n.t("danger.erasing")
                color: Theme.text
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: "dangerErase"
                Layout.maximumWidth: content.width
                danger: true
                text: I18n.t("danger.erase")
                enabled: card.idle && Danger.serial !== ""
                onClicked: card.confirmTyped("danger.eraseTitle", "danger.eraseText", "danger.erase",
                                             typed => Danger.eraseQml(typed))
            }

            Text {
                objectName: "dangerMessage"
                Layout.fillWidth: true
                visible: text !== ""
                text: Danger.message
                color: Theme.ok
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "dangerError"
                Layout.fillWidth: true
                visible: text !== ""
                text: Danger.error
                color: Theme.danger
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
            }

            AppButton {
                objectName: "dangerHide"

                Layout.maximumWidth: content.width
                text: I18n.t("danger.hide")
                onClicked: Danger.hide()
            }
        }
    }

    // An action's name in bold over its explanation.
    component Step: ColumnLayout {
        property string title
        property string text

        Layout.fillWidth: true
        spacing: 2

        Text {
            Layout.fillWidth: true
            text: parent.title
            color: Theme.text
            font.pixelSize: 14
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: parent.text
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
}
