// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Shell

// The header's connection control in its states, its menu, the banner and the
// need-device card, over the real stores (no Bluetooth here).
Item {
    id: root

    width: 800
    height: 600

    TestCase {
        id: testCase

        name: "ConnectionControl"
        when: windowShown

        // By their resource path: the test engine does not import the module's own files by name.
        function view(name) {
            const component = Qt.createComponent("qrc:/Velmora/Shell/" + name + ".qml");
            verify(component.status === Component.Ready, component.errorString());
            return component;
        }
        function createControl(properties) {
            const control = createTemporaryObject(view("ConnectionControl"), root, properties);
            control.x = Qt.binding(() => root.width - control.width - 16);
            control.y = 10;
            return control;
        }
        function createBanner(properties) {
            return createTemporaryObject(view("ConnectionBanner"), root, Object.assign({ width: root.width }, properties));
        }

        function cleanup() {
            ConnectionMenu.close();
            Connection.clearError();
        }

        function visibleButton(control) {
            for (const name of ["connectButton", "disconnectButton", "cancelButton"]) {
                const button = findChild(control, name);
                if (button.visible)
                    return button;
            }
            return null;
        }

        // Rows: status, transport kind, compact layout; then the expected status text, icon, dot colour and button.
        function test_states_data() {
            const row = (tag, status, kind, compact, text, icon, dot, button, buttonText, enabled) => ({ tag, status, kind, compact, text, icon, dot, button, buttonText, enabled });
            return [
                row("disconnected", Connection.Disconnected, "", false, I18n.t("conn.disconnected"), "", Theme.border, "connectButton", I18n.t("conn.connect"), true),
                row("connecting", Connection.Connecting, "usb", false, I18n.t("conn.connecting"), "", Theme.warn, "disconnectButton", I18n.t("conn.disconnect"), false),
                row("reconnecting", Connection.Reconnecting, "ble", false, I18n.t("conn.reconnecting"), "bluetooth", Theme.warn, "cancelButton", I18n.t("common.cancel"), true),
                row("usb", Connection.Connected, "usb", false, "/dev/ttyACM0", "usb", Theme.ok, "disconnectButton", I18n.t("conn.disconnect"), true),
                row("bluetooth", Connection.Connected, "ble", false, "Bluetooth", "bluetooth", Theme.ok, "disconnectButton", I18n.t("conn.disconnect"), true),
                row("usb compact", Connection.Connected, "usb", true, "", "usb", Theme.ok, "disconnectButton", "", true),
            ];
        }

        function test_states(data) {
            const control = createControl({ status: data.status, transportKind: data.kind, label: "/dev/ttyACM0", compact: data.compact });
            const text = findChild(control, "statusText");
            compare(text.visible ? text.text : "", data.text);
            compare(text.wrapMode, Text.NoWrap);
            const icon = findChild(control, "statusIcon");
            compare(icon.visible ? icon.name : "", data.icon);
            compare(findChild(control, "dot").color, data.dot);
            const button = visibleButton(control);
            compare(button.objectName, data.button);
            compare(button.text, data.buttonText);
            compare(button.enabled, data.enabled);
            if (data.button === "disconnectButton")
                compare(button.Accessible.name, I18n.t("conn.disconnect"));
            if (data.status === Connection.Connected)
                compare(findChild(control, "status").tip, I18n.t(data.kind === "ble" ? "conn.viaBle" : "conn.viaUsb"));
            verify(control.width > 0 && control.x + control.width <= root.width);
        }

        function test_menuOpensWithSectionsAndClosesOnBackOrOutsideClick() {
            const control = createControl({ status: Connection.Disconnected });
            // Made when first opened.
            compare(control.menu, null);
            mouseClick(findChild(control, "connectButton"));
            verify(ConnectionMenu.open);
            tryVerify(() => control.menu && control.menu.opened);
            const panel = control.menu;
            verify(BackStack.can);
            tryVerify(() => !ConnectionMenu.serialLoading);
            verify(findChild(panel.contentItem, "noPorts").visible);
            compare(findChild(panel.contentItem, "noPorts").text, I18n.t("conn.noPorts"));
            // No Bluetooth here: the list says so, and nothing was attempted, so no banner.
            compare(findChild(panel.contentItem, "bleHint").text, I18n.t("conn.bleUnavailable"));
            verify(!Connection.error);
            verify(findChild(panel.contentItem, "refreshButton").enabled);
            compare(findChild(panel.contentItem, "scanButton").title, I18n.t("conn.bleScan"));
            verify(!findChild(panel.contentItem, "scanButton").enabled);
            verify(panel.width >= 280 && panel.width <= 420);
            verify(BackStack.run());
            verify(!ConnectionMenu.open);
            tryVerify(() => !panel.visible);
            verify(!BackStack.can);
            mouseClick(findChild(control, "connectButton"));
            tryVerify(() => panel.opened);
            mouseClick(findChild(control, "connectButton")); // the button toggles
            verify(!ConnectionMenu.open);
            mouseClick(findChild(control, "connectButton"));
            tryVerify(() => panel.opened);
            mouseClick(root, 20, root.height - 20);
            verify(!ConnectionMenu.open);
            verify(!BackStack.can);
        }

        function test_compactMenuIsFixedUnderTheHeader() {
            const control = createControl({ status: Connection.Disconnected, compact: true });
            ConnectionMenu.toggle();
            tryVerify(() => control.menu && control.menu.opened);
            const panel = control.menu;
            const at = control.mapToItem(null, panel.x, panel.y);
            compare(at.x, 8);
            compare(at.y, 52);
            compare(panel.width, root.width - 16);
            verify(panel.height <= root.height - 68);
        }

        function test_keyboardOpensTheMenu() {
            const control = createControl({ status: Connection.Disconnected });
            const button = findChild(control, "connectButton");
            button.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Space);
            verify(ConnectionMenu.open);
            tryVerify(() => control.menu && control.menu.opened);
            verify(button.Accessible.pressed);
        }

        function test_bannerTexts_data() {
            return [
                { tag: "lost over Bluetooth", error: { kind: "lost", message: "", retry: true }, text: I18n.t("conn.lostBle"), retry: true },
                { tag: "lost", error: { kind: "lost", message: "Port closed", retry: false }, text: I18n.t("conn.lost"), retry: false },
                { tag: "connect", error: { kind: "connect", message: "Port busy", retry: false }, text: I18n.t("conn.error", { message: "Port busy" }), retry: false },
            ];
        }

        function test_bannerTexts(data) {
            const banner = createBanner({ error: data.error });
            verify(banner.visible);
            verify(banner.height > 0);
            compare(findChild(banner, "bannerText").text, data.text);
            verify(data.text.indexOf("{") < 0);
            compare(findChild(banner, "retryButton").visible, data.retry);
            compare(findChild(banner, "retryButton").text, I18n.t("conn.retry"));
            compare(findChild(banner, "closeButton").Accessible.name, I18n.t("common.close"));
            banner.error = undefined;
            verify(!banner.visible);
            compare(banner.height, 0);
        }

        function test_bannerCloseClearsTheError() {
            const banner = createBanner({});
            verify(!banner.visible);
            link.failConnecting("Port busy");
            tryVerify(() => banner.visible);
            compare(findChild(banner, "bannerText").text, I18n.t("conn.error", { message: Connection.error.message }));
            mouseClick(findChild(banner, "closeButton"));
            verify(!Connection.error);
            verify(!banner.visible);
        }

        function test_needDeviceCardOpensTheMenu() {
            const card = createTemporaryObject(view("NeedDeviceCard"), root, { width: root.width, height: root.height });
            const box = findChild(card, "needDeviceCard");
            verify(box.width <= 560);
            compare(box.y, Math.round(root.Window.window.height * 0.08));
            const request = UiState.connectRequest;
            mouseClick(findChild(card, "needConnect"));
            compare(UiState.connectRequest, request + 1);
            verify(ConnectionMenu.open);
        }
    }
}
