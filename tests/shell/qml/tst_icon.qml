// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls.impl as Impl
import QtTest
import Velmora.Shell

// An icon drawn by the program's own item looks exactly as the controls' tinted
// image draws the same file, and follows its name and colour.
Item {
    id: root

    width: 300
    height: 120

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    Component {
        id: referenceComponent

        Impl.IconImage {}
    }

    Component {
        id: blankComponent

        Item {}
    }

    TestCase {
        name: "Icon"
        when: windowShown

        function createIcon(properties) {
            const component = Qt.createComponent("qrc:/Velmora/Shell/Icon.qml")
            verify(component.status === Component.Ready, component.errorString())
            return createTemporaryObject(component, root, properties)
        }

        function test_drawsAsTheTintedImage_data() {
            return [
                { tag: "16 px, text colour", name: "gear", size: 16, aspect: 1, color: "#1f2933" },
                { tag: "20 px, accent", name: "arrow-left", size: 20, aspect: 1, color: "#2563eb" },
                { tag: "logo, 3:1", name: "logo", size: 32, aspect: 3, color: "#0f766e" },
                { tag: "half transparent", name: "warning", size: 24, aspect: 1, color: "#80d97706" },
            ]
        }

        function test_drawsAsTheTintedImage(data) {
            const icon = createIcon({ name: data.name, size: data.size, aspect: data.aspect, color: data.color })
            const reference = createTemporaryObject(referenceComponent, root, {
                x: 150,
                width: icon.width,
                height: icon.height,
                source: "qrc:/velmora/icons/" + data.name + ".svg",
                sourceSize: Qt.size(icon.width, icon.height),
                color: data.color
            })
            waitForRendering(icon)
            const drawn = grabImage(icon)
            verify(drawn.equals(grabImage(reference)))
            // Not an empty picture on both sides.
            let inked = 0
            for (let x = 0; x < drawn.width; ++x) {
                for (let y = 0; y < drawn.height; ++y)
                    inked += Qt.colorEqual(drawn.pixel(x, y), "white") ? 0 : 1
            }
            verify(inked > data.size, inked)
        }

        function test_followsNameAndColour() {
            const icon = createIcon({ name: "stop", size: 24, color: "red" })
            waitForRendering(icon)
            const red = grabImage(icon)
            icon.color = "blue"
            waitForRendering(icon)
            const blue = grabImage(icon)
            verify(!blue.equals(red))
            let bluePixels = 0
            for (let x = 0; x < blue.width; ++x) {
                for (let y = 0; y < blue.height; ++y) {
                    const pixel = blue.pixel(x, y)
                    bluePixels += Qt.colorEqual(pixel, "blue") ? 1 : 0
                }
            }
            verify(bluePixels > 0)

            icon.name = "play"
            waitForRendering(icon)
            verify(!grabImage(icon).equals(blue))
            icon.name = "stop"
            waitForRendering(icon)
            verify(grabImage(icon).equals(blue))
        }

        // A name without a file, or none, draws nothing rather than failing.
        function test_unknownNameDrawsNothing_data() {
            return [{ tag: "unknown", name: "no-such-icon" }, { tag: "empty", name: "" }]
        }

        function test_unknownNameDrawsNothing(data) {
            const icon = createIcon({ name: data.name, size: 24, color: "black" })
            const blank = createTemporaryObject(blankComponent, root, { x: 150, width: 24, height: 24 })
            waitForRendering(icon)
            verify(grabImage(icon).equals(grabImage(blank)))
        }
    }
}
