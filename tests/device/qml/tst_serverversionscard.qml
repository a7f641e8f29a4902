// SPDX-License-Identifier: MIT
import QtQuick
import QtTest
import Velmora.Device
import Velmora.Shell

// The server versions card's rows: whichever way the list is filled (after the card
// is shown, again with other texts, then at another width or in another language),
// each Install button lies inside its own row and is named after its version.
Item {
    id: root

    width: 1000
    height: 1400

    readonly property string longNote: "A long note about this release that wraps over "
                                       + "several lines on a narrow card, and more on a very narrow one."

    function version(name, newer, extra) {
        return Object.assign({ version: name, date: "2026-12-14", size: "8.3 KB", current: !newer,
                               newer: newer, primary: newer, notes: "", warnings: [] }, extra || {})
    }

    function plainList() {
        return [version("2.6.0", true), version("2.5.0", false)]
    }

    function wordyList() {
        return [version("2.6.0", true, { notes: root.longNote, warnings: [root.longNote, root.longNote] }),
                version("2.5.0", false, { notes: root.longNote }),
                version("2.4.1", false, { warnings: [root.longNote] })]
    }

    Connections {
        target: root.Window.window

        function onFrameSwapped() {
            if (test.watched)
                test.framesFaults.push(...test.misplaced(test.watched))
        }
    }

    Component {
        id: cardComponent

        ServerVersionsCard {
            versions: []
        }
    }

    TestCase {
        id: test

        // The card whose rows are checked in every frame drawn, and what was found.
        property Item watched: null
        property var framesFaults: []

        name: "ServerVersionsCard"
        when: windowShown

        function cleanup() {
            watched = null
            framesFaults = []
            I18n.setLocale("en")
        }

        // What is wrong with the rows as drawn: a version's Install button outside its
        // own row, rows overlapping, or the card too short for the last row.
        function misplaced(card) {
            const faults = []
            let bottom = 0
            for (const entry of card.versions) {
                const row = findChild(card, "version-" + entry.version)
                const button = row ? findChild(row, "install-" + entry.version) : null
                if (!button) {
                    faults.push(`no row with a button for ${entry.version}`)
                    continue
                }
                const top = button.mapToItem(row, 0, 0).y
                if (top < 0 || top + button.height > row.height + 0.5)
                    faults.push(`${entry.version}'s button at ${top}+${button.height} outside its row of ${row.height}`)
                const rowTop = row.mapToItem(card, 0, 0).y
                if (rowTop < bottom - 0.5)
                    faults.push(`row ${entry.version} at ${rowTop} overlaps the row above ending at ${bottom}`)
                bottom = rowTop + row.height
            }
            if (bottom > card.height + 0.5)
                faults.push(`rows end at ${bottom} below the card's ${card.height}`)
            return faults
        }

        // Checks the rows once settled, and collects the faults of every frame drawn
        // on the way there: a screenshot or a click may land on any of them.
        function checkRows(card, step) {
            waitForRendering(root)
            wait(0)
            compare(framesFaults.join("; "), "", step + " (while drawn)")
            compare(misplaced(card).join("; "), "", step)
            for (const entry of card.versions) {
                const button = findChild(card, "install-" + entry.version)
                compare(button.Accessible.name, I18n.t("fwsrv.installVersion", { version: entry.version }))
            }
        }

        function test_buttonsStayInTheirRows_data() {
            return [
                { tag: "wide", width: 900, narrow: 300 },
                { tag: "narrow", width: 360, narrow: 220 },
                { tag: "very narrow", width: 240, narrow: 600 },
            ]
        }

        function test_buttonsStayInTheirRows(data) {
            for (let round = 0; round < 5; ++round) {
                const card = createTemporaryObject(cardComponent, root, { width: data.width })
                verify(card)
                watched = card
                waitForRendering(root)
                card.versions = plainList()
                checkRows(card, `round ${round}, first list`)
                card.versions = wordyList()
                checkRows(card, `round ${round}, wordy list`)
                I18n.setLocale(round % 2 ? "ru" : "uk")
                checkRows(card, `round ${round}, language`)
                card.width = data.narrow
                checkRows(card, `round ${round}, width ${data.narrow}`)
                card.versions = plainList()
                checkRows(card, `round ${round}, list again`)
                // As on the page while an update runs: filled while hidden, then shown.
                card.visible = false
                card.versions = wordyList()
                card.width = data.width
                waitForRendering(root)
                card.visible = true
                checkRows(card, `round ${round}, shown after a hidden fill`)
            }
        }
    }
}
