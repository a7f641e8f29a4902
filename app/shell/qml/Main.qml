// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window

    title: I18n.t("appName")
    width: 1100
    height: 720
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    color: Theme.bg

    onWidthChanged: LayoutState.setWindowWidth(width)
    // The content is made once the window has its palette: each colour set reaches
    // every item already made.
    Component.onCompleted: {
        LayoutState.setWindowWidth(width)
        Theme.styleControls(window)
        content.active = true
    }

    Loader {
        id: content

        anchors.fill: parent
        active: false
        sourceComponent: AppRoot {}
    }
}
