// SPDX-License-Identifier: MIT
#include "storagecolumns.h"

#include "roundedint.h"

#include <algorithm>

namespace {

// The room of the tree and files columns together.
int room(int workspace)
{
    // The width left for tree and files after both splitters and the content's minimum, floored at
    // 0. Example: 1200 → 1200 - 10 - 320 = 870; anything below 330 gives 0.
    return std::max(0, workspace - StorageColumns::kSplitters - StorageColumns::kMinContent);
}

// The widest a column may be beside the other one.
int maximum(int workspace, int other)
{
    // Not floored, so it can drop below a column's minimum; clamp() then lets the minimum win.
    // Example: workspace 1000 with the other column at 400 → 1000 - 330 - 400 = 270.
    return workspace - StorageColumns::kSplitters - StorageColumns::kMinContent - other;
}

} // namespace

ColumnWidths StorageColumns::layout(int workspace, ColumnWidths stored)
{
    // Tree is fitted first, leaving room for the files' minimum. Files then take what is left, and
    // tree is trimmed again against the files' final width. The minimums always win over the room,
    // so in a tight workspace the two widths can together exceed `space`.
    const int space = room(workspace);
    ColumnWidths shown;
    shown.tree = std::max(ColumnWidths::kMinTree, std::min(stored.tree, space - ColumnWidths::kMinFiles));
    shown.files = std::max(ColumnWidths::kMinFiles, std::min(stored.files, space - shown.tree));
    shown.tree = std::max(ColumnWidths::kMinTree, std::min(shown.tree, space - shown.files));
    return shown;
}

int StorageColumns::minimum(Column column)
{
    return column == Tree ? ColumnWidths::kMinTree : ColumnWidths::kMinFiles;
}

int StorageColumns::defaultWidth(Column column)
{
    return column == Tree ? ColumnWidths::kDefaultTree : ColumnWidths::kDefaultFiles;
}

int StorageColumns::clamp(Column column, int wanted, int workspace, int other)
{
    return std::max(minimum(column), std::min(wanted, maximum(workspace, other)));
}

int StorageColumns::dragged(Column column, int start, double travel, int workspace, int other)
{
    // When roundedInt gives no value for the moved position, the starting width is used; either
    // way the result is clamped.
    return clamp(column, roundedInt(start + travel).value_or(start), workspace, other);
}

std::optional<int> StorageColumns::keyed(Column column, int current, int key, bool shift, int workspace, int other)
{
    // Shift selects the 64-pixel step instead of 16.
    const int step = shift ? kLongStep : kStep;
    switch (key) {
    case Qt::Key_Left:
        return clamp(column, current - step, workspace, other);
    case Qt::Key_Right:
        return clamp(column, current + step, workspace, other);
    // These keys return the column's default as is, without clamping it to the workspace.
    case Qt::Key_Home:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return defaultWidth(column);
    default:
        return std::nullopt;
    }
}

QString StorageColumns::narrowColumn(bool fileOpen, bool sectionSelected)
{
    // An open file takes precedence over the selection; with neither, the tree is the column
    // shown.
    if (fileOpen)
        return QStringLiteral("content");
    return sectionSelected ? QStringLiteral("files") : QStringLiteral("tree");
}

QVariantMap StorageColumns::widths(int workspace, int storedTree, int storedFiles)
{
    const ColumnWidths shown = layout(workspace, {storedTree, storedFiles});
    return {{QStringLiteral("tree"), shown.tree}, {QStringLiteral("files"), shown.files}};
}

int StorageColumns::keyWidth(Column column, int current, int pressed, bool shift, int workspace, int other)
{
    // -1 tells the view the key was not handled, because QML cannot take an empty optional.
    return keyed(column, current, pressed, shift, workspace, other).value_or(-1);
}
