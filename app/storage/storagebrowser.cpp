// SPDX-License-Identifier: MIT
#include "storagebrowser.h"

const StorageBrowser::SourceRecord *StorageBrowser::sourceRecord(const QString &id) const
{
    for (const SourceRecord &source : sources()) {
        if (source.id == id)
            return &source;
    }
    return nullptr;
}

std::shared_ptr<StorageSource> StorageBrowser::sourceOf(const QString &id) const
{
    const SourceRecord *source = sourceRecord(id);
    return source ? source->source : nullptr;
}

std::optional<StorageBrowser::SelectedSource> StorageBrowser::selectedSource() const
{
    if (!selection())
        return std::nullopt;
    std::shared_ptr<StorageSource> source = sourceOf(selection()->sourceId);
    if (!source)
        return std::nullopt;
    return SelectedSource{*selection(), std::move(source)};
}

bool StorageBrowser::isOpen(const Selection &section, const QString &name) const
{
    const std::optional<OpenFile> &open = openFile();
    return open && open->sourceId == section.sourceId && open->project == section.project && open->kind == section.kind
        && open->name == name;
}
