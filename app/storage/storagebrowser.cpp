// SPDX-License-Identifier: MIT
#include "storagebrowser.h"

// Linear search in list order, so the first record wins if two share an id. The pointer refers
// into the browser's list and is only good while that list stays unchanged.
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
    // The selection can still name a source that has since been removed; that case yields nothing
    // rather than a selection without a source.
    std::shared_ptr<StorageSource> source = sourceOf(selection()->sourceId);
    if (!source)
        return std::nullopt;
    return SelectedSource{*selection(), std::move(source)};
}

StorageBrowser::OpenFile StorageBrowser::OpenFile::fromBytes(const Selection &section, const QString &name, QByteArray bytes)
{
    OpenFile open{section.sourceId, section.project, section.kind, name, {}, {}};
    // Only a "metr" section is parsed into rows; "a", "b" or any other kind keeps the raw bytes,
    // so holdsBytes() is true for it.
    if (section.kind == QLatin1String("metr"))
        open.points = PointsRows::read(bytes);
    else
        open.data = std::move(bytes);
    return open;
}

bool StorageBrowser::isOpen(const Selection &section, const QString &name) const
{
    const std::optional<OpenFile> &open = openFile();
    // All four fields must match, so the same name in another project, kind or source is not the
    // open file.
    return open && open->sourceId == section.sourceId && open->project == section.project && open->kind == section.kind
        && open->name == name;
}
