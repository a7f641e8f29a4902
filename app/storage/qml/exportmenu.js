// SPDX-License-Identifier: MIT
.pragma library

// The store's two section-export items (book, files) as context-menu items;
// `args` as Storage.exportMenu takes them.
function items(storage, args) {
    return storage.exportMenu(args).map(item => ({ label: item.label, icon: "download", disabled: !item.enabled,
                                                  action: () => storage.exportXlsxNotifyQml(item.request) }))
}
