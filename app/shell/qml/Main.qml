import QtQuick
import QtQuick.Controls
import Velmora.Shell

ApplicationWindow {
    id: window

    title: I18n.t("appName")
    width: 1100
    height: 720
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    color: Theme.bg

    AppRoot {
        anchors.fill: parent
    }
}
