// SPDX-License-Identifier: MIT
.pragma library

// The store's two section-export items (book, files) as context-menu items;
// `args` as Storage.exportMenu takes them.
function items(storage, args) {
    return storage.exportMenu(args).map(item => ({ label: item.label, icon: "download", disabled: !item.enabled,
                                                  action: () => storage.exportXlsxNotifyQml(item.request) }))
}

// The PDF report's item (`label`) for the open file; an A-scan passes its marks' depths.
function openFileReportItem(storage, reports, label, markDepths) {
    return { label: label, icon: "file", disabled: storage.busy || !!storage.task,
             action: () => reports.askForOpenFile(markDepths || []) }
}

// The PDF report's item (`label`) for a whole section: {sourceId, prj, kind, count}.
function sectionReportItem(storage, reports, label, section) {
    return { label: label, icon: "file", disabled: storage.busy || !!storage.task || section.count === 0,
             action: () => reports.askForSection(section.sourceId, section.prj, section.kind, section.count) }
}
