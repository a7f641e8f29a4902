// SPDX-License-Identifier: MIT
import Velmora.Shell
import Velmora.Device
import QtQuick
import QtQuick.Layouts

// The measurement parameters: the store's last failure with Refresh, the sound
// velocity, the probes and the measurement settings, each shown when the gauge can
// change it. Opened with
// the focus "probes", the page scrolls to the probes and marks them for a while.
ColumnLayout {
    id: page

    readonly property bool usable: Params.canSpeed || Params.canProbe || Params.canCfg
    readonly property bool pointed: UiState.focus === "probes"
    readonly property bool loaded: Params.loaded

    // The view that scrolls the page, if any.
    function scroller() {
        for (let item = page.parent; item; item = item.parent) {
            if (item instanceof Flickable)
                return item
        }
        return null
    }

    function revealProbes() {
        const view = scroller()
        if (!view || !probesCard.visible)
            return
        const top = probesCard.mapToItem(view.contentItem, 0, 0).y
        scroll.target = view
        scroll.to = Math.max(0, Math.min(top - 8, view.contentHeight - view.height))
        scroll.restart()
    }

    function load() {
        if (usable)
            Params.ensureLoaded()
    }

    spacing: 12
    // Loading empties the store first, which the capabilities read: not from inside their change.
    onUsableChanged: Qt.callLater(load)
    onPointedChanged: if (pointed) Qt.callLater(revealProbes)
    // The probes' place moves once the lists arrive.
    onLoadedChanged: if (pointed) Qt.callLater(revealProbes)
    Component.onCompleted: {
        load()
        if (pointed)
            Qt.callLater(revealProbes)
    }

    NumberAnimation {
        id: scroll

        property: "contentY"
        duration: 450
        easing.type: Easing.OutCubic
    }

    Timer {
        objectName: "focusTimer"
        interval: 2500
        running: page.pointed
        onTriggered: UiState.focus = null
    }


    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ErrorAlert {
            objectName: "paramsError"
            Layout.fillWidth: true
            text: Params.error || ""
        }
        Item {
            Layout.fillWidth: true
            visible: !Params.error
        }
        AppButton {
            objectName: "refreshButton"
            Layout.alignment: Qt.AlignTop
            iconName: "refresh"
            text: I18n.t("common.refresh")
            enabled: !Params.loading && !Params.busy
            onClicked: Params.refresh()
        }
    }

    VelocityCard {
        objectName: "velocityCard"
        Layout.fillWidth: true
        visible: Params.canSpeed
    }

    ProbesCard {
        id: probesCard

        objectName: "probesCard"
        Layout.fillWidth: true
        visible: Params.canProbe
        highlighted: page.pointed
    }

    Repeater {
        model: Params.canCfg ? ["measure", "tol"] : []

        SettingsGroupCard {
            required property string modelData

            Layout.fillWidth: true
            objectName: "group-" + modelData
            groupId: modelData
        }
    }
}
