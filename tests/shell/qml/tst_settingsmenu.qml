// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Shell

// The header's settings popup over the real stores (no key-value store: nothing is written).
Item {
    id: root

    width: 800
    height: 600

    TestCase {
        id: testCase

        name: "SettingsMenu"
        when: windowShown

        // By its resource path: the test engine does not import the module's own files by name.
        function createMenu() {
            const component = Qt.createComponent("qrc:/Velmora/Shell/SettingsMenu.qml")
            verify(component.status === Component.Ready, component.errorString())
            const menu = createTemporaryObject(component, root)
            menu.x = Qt.binding(() => root.width - menu.width - 16)
            menu.y = 10
            return menu
        }

        function openMenu(menu) {
            mouseClick(menu)
            tryVerify(() => menu.popup.opened)
            return menu.popup
        }

        function cleanup() {
            I18n.setLocale("uk")
            Settings.setTheme("system")
            LayoutState.setWindowWidth(1100)
        }

        function test_opensAndClosesEveryWay() {
            const menu = createMenu()
            const popup = openMenu(menu)
            verify(BackStack.can)
            verify(menu.Accessible.checked)

            mouseClick(menu) // the button toggles
            tryVerify(() => !popup.opened)
            verify(!BackStack.can)

            openMenu(menu)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.opened)
            verify(!BackStack.can)

            openMenu(menu)
            verify(BackStack.run())
            tryVerify(() => !popup.opened)

            openMenu(menu)
            mouseClick(root, 20, root.height - 20) // outside
            tryVerify(() => !popup.opened)
            verify(!BackStack.can)
        }

        function test_placement() {
            const menu = createMenu()
            const popup = openMenu(menu)
            const wide = popup.contentItem.parent.mapToItem(null, 0, 0)
            const button = menu.mapToItem(null, 0, 0)
            compare(popup.width, 290)
            compare(wide.x + popup.width, button.x + menu.width)
            compare(wide.y, button.y + menu.height + 6)
            popup.close()

            LayoutState.setWindowWidth(390)
            verify(LayoutState.compact)
            openMenu(menu)
            const compact = popup.contentItem.parent.mapToItem(null, 0, 0)
            compare(compact.x, 8)
            compare(compact.y, 52)
            compare(popup.width, root.width - 16)
            verify(popup.height <= root.height - 68)
        }

        function test_switchesLanguageByKeyboard() {
            const menu = createMenu()
            menu.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const popup = menu.popup
            tryVerify(() => popup.opened)
            const box = findChild(popup.contentItem, "languageBox")
            compare(box.displayText, "Українська")

            keyClick(Qt.Key_Tab)
            verify(box.activeFocus)
            keyClick(Qt.Key_Down)
            compare(I18n.locale, "en")
            compare(box.displayText, "English")
            keyClick(Qt.Key_Down)
            compare(I18n.locale, "ru")
            compare(box.displayText, "Русский")
            verify(popup.opened)

            I18n.setLocale("uk") // a change from elsewhere shows too
            compare(box.displayText, "Українська")

            keyClick(Qt.Key_Escape)
            tryVerify(() => !popup.opened)
            verify(menu.activeFocus)
        }

        function test_languageListKeepsThePopupOpen() {
            const menu = createMenu()
            const popup = openMenu(menu)
            const box = findChild(popup.contentItem, "languageBox")
            mouseClick(box)
            tryVerify(() => box.popup.opened)
            const list = box.popup.contentItem
            tryVerify(() => list.itemAtIndex(2) !== null)
            mouseClick(list.itemAtIndex(2))
            tryVerify(() => !box.popup.opened)
            compare(I18n.locale, "ru")
            verify(popup.opened)
        }

        function test_switchesTheme() {
            Theme.styleControls(root.Window.window) // as the main window does
            const menu = createMenu()
            const popup = openMenu(menu)
            const system = findChild(popup.contentItem, "theme.system")
            const light = findChild(popup.contentItem, "theme.light")
            const dark = findChild(popup.contentItem, "theme.dark")
            const box = findChild(popup.contentItem, "languageBox")
            verify(system.selected)
            verify(system.Accessible.checked)

            const tick = Settings.themeTick
            mouseClick(dark)
            compare(Settings.theme, "dark")
            verify(Theme.dark)
            verify(dark.selected && !system.selected && !light.selected)
            verify(Settings.themeTick > tick)
            // The controls' own drawing follows the palette.
            compare(box.palette.button, Theme.surface2)
            compare(box.palette.buttonText, Theme.text)
            verify(popup.opened)

            keyClick(Qt.Key_Left) // the clicked button has focus; arrows move the choice
            compare(Settings.theme, "light")
            verify(!Theme.dark)
            verify(light.activeFocus)
            compare(box.palette.button, Theme.surface2)
        }

        function test_guideLinkSaysWhenNoGuideIsInstalled() {
            const menu = createMenu()
            const popup = openMenu(menu)
            const missing = findChild(popup.contentItem, "guideMissing")
            verify(!missing.visible)
            mouseClick(findChild(popup.contentItem, "guideLink"))
            tryVerify(() => missing.visible)
            compare(missing.text, I18n.t("about.noGuide"))
            verify(popup.opened)
        }

        function test_aboutFacts() {
            compare(Settings.version, "1.0.0")
            compare(I18n.t("about.version", { version: Settings.version }), "Версія 1.0.0")
            verify(Settings.programPage.startsWith("https://"))
        }
    }
}
