// SPDX-License-Identifier: MIT
.pragma library

// Helpers shared by the storage views' tests.

// A points file with `records` measurements.
function points(records) {
    let text = "SerialId;01234\r\n"
    for (let i = 0; i < records; ++i)
        text += "24.01.31;12:34:56;10.5;5920;0;3\r\n"
    return text
}

function folderSource(storage) {
    return storage.sources.find(source => source.kind === "folder")
}

// Every folder closed, nothing selected, no lines: the store as a test starts it.
// Answers a check for tryVerify that the store has settled: a test file must not
// end while an operation of the store (shared by every file) is still running.
function reset(storage, menus, dialogs) {
    menus.close()
    if (dialogs.current)
        dialogs.close(false)
    storage.clearSelection()
    let closing = 0
    for (const source of storage.sources.filter(source => source.kind === "folder")) {
        ++closing
        storage.closeQml(source.id).then(() => --closing)
    }
    storage.clearError()
    storage.clearNotice()
    return () => closing === 0 && storage.sources.length === 0 && !storage.filesLoading && !storage.busy
}

// The open menu's item with that label (separators skipped).
function menuItem(menus, label) {
    return menus.state ? menus.state.items.find(item => item && item.label === label) : undefined
}

function menuLabels(menus) {
    return menus.state ? menus.state.items.filter(item => item).map(item => item.label) : []
}

// Waits until the item and every item around it are laid out, so that a click lands on it.
function settle(testCase, item) {
    for (let parent = item; parent; parent = parent.parent)
        testCase.waitForItemPolished(parent)
    return item
}
