// SPDX-License-Identifier: MIT
import Velmora.Shell
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The header's settings button and its popup: language, theme and the About box.
IconButton {
    id: gear

    // The popup once it has been opened.
    readonly property Popup popup: settingsPopup.item

    function toggle() {
        settingsPopup.toggle()
    }

    implicitWidth: 32
    implicitHeight: 32
    iconName: "gear"
    iconSize: 18
    title: I18n.t("settings.title")
    highlighted: settingsPopup.opened
    onClicked: toggle()

    Accessible.role: Accessible.ButtonMenu
    // Qt 6.4 has no expanded state for items; checked stands for it.
    Accessible.checkable: true
    Accessible.checked: settingsPopup.opened

    ToolTip.visible: hovered && !settingsPopup.opened

    LazyPopup {
        id: settingsPopup

        sourceComponent: HeaderPopup {
            id: popup

            objectName: "settingsPopup"
            padding: 14
            columnSpacing: 12
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            title: I18n.t("settings.title")

            onClosed: {
                // Focus left inside the closed popup (or dropped) returns to the button.
                let focused = gear.Window.activeFocusItem
                while (focused && focused !== popup.flickable)
                    focused = focused.parent
                if (focused || !gear.Window.activeFocusItem || gear.Window.activeFocusItem === gear.Window.contentItem)
                    gear.forceActiveFocus()
            }

            Text {
                text: I18n.t("settings.title")
                color: Theme.text
                font.pixelSize: 15
                font.bold: true
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Text {
                    id: languageLabel

                    text: I18n.t("lang.label")
                    color: Theme.text
                    font.pixelSize: 14
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }

                ComboBox {
                    id: languageBox

                    objectName: "languageBox"
                    model: I18n.languageChoices
                    textRole: "name"
                    valueRole: "id"
                    currentIndex: {
                        const choices = I18n.languageChoices
                        for (let i = 0; i < choices.length; ++i) {
                            if (choices[i].id === I18n.locale)
                                return i
                        }
                        return -1
                    }
                    font.pixelSize: 14
                    Layout.preferredWidth: 150
                    Accessible.name: languageLabel.text
                    onActivated: index => I18n.setLocale(valueAt(index))
                    onActiveFocusChanged: if (activeFocus) popup.ensureVisible(languageBox)
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Text {
                    id: themeLabel

                    text: I18n.t("settings.theme")
                    color: Theme.text
                    font.pixelSize: 14
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }

                SegmentedControl {
                    iconsOnly: true
                    objectPrefix: "theme."
                    current: Settings.theme
                    Accessible.role: Accessible.Grouping
                    Accessible.name: themeLabel.text
                    options: [
                        { id: "system", key: "theme.system", icon: "monitor" },
                        { id: "light", key: "theme.light", icon: "sun" },
                        { id: "dark", key: "theme.dark", icon: "moon" }
                    ]
                    onChosen: id => Settings.setTheme(id)
                    onSegmentFocused: segment => popup.ensureVisible(segment)
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 4
                Accessible.role: Accessible.Grouping
                Accessible.name: I18n.t("about.title")

                Text {
                    text: I18n.t("appName")
                    color: Theme.text
                    font.pixelSize: 14
                    Layout.alignment: Qt.AlignHCenter
                }

                Text {
                    text: I18n.t("about.version", { version: Settings.version })
                    color: Theme.textMuted
                    font.pixelSize: 12
                    Layout.alignment: Qt.AlignHCenter
                }

                AboutLink {
                    id: siteLink

                    objectName: "siteLink"
                    Layout.alignment: Qt.AlignHCenter
                    text: I18n.t("about.site")
                    onActivated: Settings.openProgramPage()
                    onActiveFocusChanged: if (activeFocus) popup.ensureVisible(siteLink)
                    Accessible.description: Settings.programPage
                }

                AboutLink {
                    id: guideLink

                    objectName: "guideLink"
                    Layout.alignment: Qt.AlignHCenter
                    text: I18n.t("about.guide")
                    iconName: "file"
                    onActivated: Settings.openGuide()
                    onActiveFocusChanged: if (activeFocus) popup.ensureVisible(guideLink)
                }

                Text {
                    objectName: "guideMissing"
                    visible: Settings.guideMissing
                    text: I18n.t("about.noGuide")
                    color: Theme.textMuted
                    font.pixelSize: 12
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    implicitHeight: 1
                    color: Theme.border
                }

                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "logo"
                    size: 32
                    aspect: 3
                    color: Theme.accent
                    Accessible.ignored: true
                }

                Text {
                    text: I18n.t("about.developer")
                    color: Theme.text
                    font.pixelSize: 12
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                Text {
                    text: I18n.t("about.tagline")
                    color: Theme.textMuted
                    font.pixelSize: 12
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
