import QtQuick
import QtTest
import Velmora.Shell

TestCase {
    name: "Frame"

    function test_singletonsReachTheViews() {
        compare(UiState.workspace, "device")
        compare(I18n.t("appName"), "Velmora")
    }
}
