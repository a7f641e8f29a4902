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
function reset(storage, menus, dialogs) {
    menus.close()
    if (dialogs.current)
        dialogs.close(false)
    storage.clearSelection()
    for (const source of storage.sources.filter(source => source.kind === "folder"))
        storage.closeQml(source.id)
    storage.clearError()
    storage.clearNotice()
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
