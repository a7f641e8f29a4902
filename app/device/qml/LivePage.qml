// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Device
import QtQuick
import QtQuick.Layouts

// The live readings of the connected gauge: the current value with its contact and
// tolerance marks, the gauge's parameters, the controls, running statistics, the
// recent readings and the tolerance band.
ColumnLayout {
    id: page

    readonly property var live: Live.shown
    readonly property bool v2: !!Connection.identity && Connection.identity.protocol === 2
    // The picker and the probes' names read the gauge's lists.
    readonly property bool needsParams: Params.canSpeed || Params.canProbe

    function loadParams() {
        if (needsParams)
            Params.ensureLoaded()
    }

    spacing: 12
    onNeedsParamsChanged: Qt.callLater(loadParams)
    Component.onCompleted: loadParams()

    LiveValueCard {
        Layout.fillWidth: true
        live: page.live
    }

    // A v2 gauge reports its parameters while listening: their row keeps a line's room
    // before that, so that the controls under it stay in place when listening starts.
    // The row itself stays hidden until then: empty chips would still be read out.
    Item {
        Layout.fillWidth: true
        implicitHeight: paramsRow.visible ? paramsRow.implicitHeight : paramsRow.lineHeight
        visible: page.v2 || !!page.live.params

        LiveParamsRow {
            id: paramsRow

            width: parent.width
            params: page.live.params
            visible: !!params
        }
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8

        AppButton {
            objectName: "listenButton"
            primary: !Connection.listening
            iconName: Connection.listening ? "stop" : "play"
            text: I18n.t(Connection.listening ? "live.stop" : "live.start")
            enabled: !Live.busy
            onClicked: Live.toggleListen()
        }
        AppButton {
            id: recordButton

            readonly property bool recording: !!Connection.recording

            objectName: "recordButton"
            enabled: Live.canRecord
            iconName: recording ? "" : "record"
            text: recording ? I18n.t("live.recStop", { n: Connection.recording.count }) : I18n.t("live.recStart")
            leftPadding: recording ? 28 : 12
            onClicked: Live.toggleRecording()

            Rectangle {
                id: recordingDot

                objectName: "recordingDot"
                visible: recordButton.recording
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: 5
                color: Theme.danger

                SequentialAnimation on opacity {
                    running: recordButton.recording
                    loops: Animation.Infinite
                    NumberAnimation { to: 0.25; duration: 600 }
                    NumberAnimation { to: 1; duration: 600 }
                    // The dot's own opacity: the button's says whether it is enabled.
                    onRunningChanged: if (!running) recordingDot.opacity = 1
                }
            }
        }
        AppButton {
            objectName: "resetButton"
            iconName: "refresh"
            text: I18n.t("live.reset")
            enabled: Live.canReset
            onClicked: Live.resetStats()
        }
    }

    LiveStatsRow {
        Layout.fillWidth: true
        stats: page.live.stats
    }

    Rectangle {
        objectName: "liveChart"
        Layout.fillWidth: true
        implicitHeight: chart.height + 16
        visible: page.live.history.length > 1
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.border

        LiveChartView {
            id: chart

            x: 8
            y: 8
            width: parent.width - 16
            history: page.live.history
            dark: Theme.dark
            toleranceEnabled: Settings.tolerance.enabled
            toleranceMin: Settings.tolerance.min
            toleranceMax: Settings.tolerance.max
        }
    }

    ToleranceCard {
        Layout.fillWidth: true
    }

    Text {
        objectName: "missed"
        Layout.fillWidth: true
        visible: page.live.missed > 0
        text: I18n.t("live.missed", { n: page.live.missed })
        color: Theme.warn
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }

    Text {
        objectName: "v1Hint"
        Layout.fillWidth: true
        visible: !page.v2
        text: I18n.t("live.hint")
        color: Theme.textMuted
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
}
