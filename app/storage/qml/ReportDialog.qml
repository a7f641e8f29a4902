// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The PDF report's fields for the request the report store holds open
// (Reports.request): filled from its values, checked as they are typed, and
// handed back to Reports.createQml. Enter creates, Escape closes.
Item {
    id: dialog

    readonly property var request: Reports.request
    readonly property bool shown: !!request
    // Read with the language, so the messages follow a change of it.
    readonly property string nominalProblem: (I18n.locale, Reports.limitProblem(nominal.text))
    readonly property string minimumProblem: (I18n.locale, Reports.minimumProblem(nominal.text, minimum.text))
    readonly property string dateProblem: (I18n.locale, Reports.dateProblem(date.text))
    readonly property bool canCreate: nominalProblem === "" && minimumProblem === "" && dateProblem === ""
    property string table: "auto"
    property string paper: "a4"

    property Item returnFocus: null
    property int backLayer: 0

    function values() {
        return { title: title.text, object: object.text, inspector: inspector.text, organisation: organisation.text,
                 date: date.text, nominal: nominal.text, minimum: minimum.text, table: table, paper: paper }
    }

    function create() {
        if (shown && canCreate)
            Reports.createQml(values())
    }

    function present() {
        if (!shown) {
            popup.close()
            return
        }
        const start = request.values
        title.text = start.title
        object.text = start.object
        inspector.text = start.inspector
        organisation.text = start.organisation
        date.text = start.date
        nominal.text = start.nominal
        minimum.text = start.minimum
        table = start.table
        paper = start.paper
        if (!popup.opened) {
            returnFocus = dialog.Window.activeFocusItem
            backLayer = BackStack.push(function () { Reports.dismiss() })
            popup.open()
        }
        title.input.forceActiveFocus()
        title.input.selectAll()
    }

    Connections {
        target: Reports

        function onRequestChanged() {
            dialog.present()
        }
    }

    Component.onCompleted: present()

    Popup {
        id: popup

        objectName: "reportDialog"
        parent: Overlay.overlay
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        x: Math.round((parent.width - width) / 2)
        y: Math.max(8, Math.round((parent.height - height) / 2))
        width: Math.min(620, parent.width - 16)
        height: Math.min(implicitHeight, parent.height - 16)
        padding: 18

        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.35)
        }

        onClosed: {
            Reports.dismiss()
            BackStack.remove(dialog.backLayer)
            dialog.backLayer = 0
            if (dialog.returnFocus)
                dialog.returnFocus.forceActiveFocus()
            dialog.returnFocus = null
        }

        background: PanelBackground {}

        contentItem: FocusScope {
            implicitWidth: content.implicitWidth
            implicitHeight: content.implicitHeight

            Accessible.role: Accessible.Dialog
            Accessible.name: heading.text

            Keys.onReturnPressed: dialog.create()
            Keys.onEnterPressed: dialog.create()

            ColumnLayout {
                id: content

                anchors.fill: parent
                spacing: 12

                Text {
                    id: heading

                    objectName: "reportHeading"
                    Layout.fillWidth: true
                    text: I18n.t("storage.report.heading")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 17
                    font.bold: true
                    color: Theme.text
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }

                Text {
                    objectName: "reportSubject"
                    Layout.fillWidth: true
                    text: dialog.shown ? dialog.request.subject : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideLeft
                    color: Theme.textMuted
                }

                ScrollView {
                    id: scroll

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    implicitHeight: fields.implicitHeight
                    contentWidth: availableWidth
                    clip: true

                    GridLayout {
                        id: fields

                        width: scroll.availableWidth
                        columns: width >= 460 ? 2 : 1
                        columnSpacing: 14
                        rowSpacing: 10

                        ReportField {
                            id: title

                            objectName: "reportTitle"
                            Layout.fillWidth: true
                            Layout.columnSpan: fields.columns
                            label: I18n.t("storage.report.title")
                        }
                        ReportField {
                            id: object

                            objectName: "reportObject"
                            Layout.fillWidth: true
                            Layout.columnSpan: fields.columns
                            label: I18n.t("report.object")
                        }
                        ReportField {
                            id: inspector

                            objectName: "reportInspector"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            label: I18n.t("report.inspector")
                        }
                        ReportField {
                            id: organisation

                            objectName: "reportOrganisation"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            label: I18n.t("report.organisation")
                        }
                        ReportField {
                            id: nominal

                            objectName: "reportNominal"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.alignment: Qt.AlignTop
                            label: I18n.t("storage.report.nominal")
                            problem: dialog.nominalProblem
                            inputHints: Qt.ImhFormattedNumbersOnly
                        }
                        ReportField {
                            id: minimum

                            objectName: "reportMinimum"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.alignment: Qt.AlignTop
                            label: I18n.t("storage.report.minimum")
                            problem: dialog.minimumProblem
                            inputHints: Qt.ImhFormattedNumbersOnly
                        }
                        ReportField {
                            id: date

                            objectName: "reportDate"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.alignment: Qt.AlignTop
                            label: I18n.t("storage.report.date")
                            problem: dialog.dateProblem
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.alignment: Qt.AlignTop
                            spacing: 4

                            Text {
                                Layout.fillWidth: true
                                text: I18n.t("storage.report.table")
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                color: Theme.textMuted
                            }

                            ComboBox {
                                id: tableChoice

                                objectName: "reportTable"
                                Layout.fillWidth: true
                                model: (I18n.locale, Reports.tableChoices())
                                textRole: "text"
                                valueRole: "id"
                                currentIndex: model.findIndex(choice => choice.id === dialog.table)
                                Accessible.name: I18n.t("storage.report.table")
                                onActivated: index => dialog.table = valueAt(index)
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.columnSpan: fields.columns
                            spacing: 4

                            Text {
                                Layout.fillWidth: true
                                text: I18n.t("storage.report.paper")
                                font.pixelSize: 13
                                color: Theme.textMuted
                            }

                            SegmentedControl {
                                objectName: "reportPaper"
                                objectPrefix: "paper:"
                                options: [{ id: "a4", key: "storage.report.paperA4" },
                                          { id: "letter", key: "storage.report.paperLetter" }]
                                current: dialog.paper
                                onChosen: id => dialog.paper = id
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    Layout.topMargin: 6
                    spacing: 8

                    AppButton {
                        objectName: "reportCancel"
                        text: I18n.t("common.cancel")
                        onClicked: popup.close()
                    }

                    AppButton {
                        objectName: "reportCreate"
                        primary: true
                        text: I18n.t("storage.report.create")
                        enabled: dialog.canCreate
                        onClicked: dialog.create()
                    }
                }
            }
        }
    }
}
