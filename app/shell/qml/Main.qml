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
    Component.onCompleted: {
        LayoutState.setWindowWidth(width)
        Theme.styleControls(window)
    }

    AppRoot {
        anchors.fill: parent
    }
}
