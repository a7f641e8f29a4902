// SPDX-License-Identifier: MIT
#pragma once

#include "columnwidths.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

// The Storage workspace's three columns: tree, files and the open file, with a
// 5-pixel splitter after each of the first two. Below 900 pixels only one column
// is shown.
class StorageColumns : public QObject
{
    Q_OBJECT

public:
    enum Column { Tree, Files };
    Q_ENUM(Column)

    static constexpr int kNarrowBelow = 900;
    static constexpr int kSplitters = 10;   // both splitters
    static constexpr int kMinContent = 320; // the open file's column
    static constexpr int kStep = 16;
    static constexpr int kLongStep = 64;    // with Shift
    static constexpr int kSizeHiddenAt = 440;
    static constexpr int kRecordsHiddenAt = 340;

    using QObject::QObject;

    Q_INVOKABLE static bool isNarrow(int workspace) { return workspace < kNarrowBelow; }
    // The widths shown in a workspace that wide, from the stored ones.
    static ColumnWidths layout(int workspace, ColumnWidths stored);
    Q_INVOKABLE static int minimum(Column column);
    Q_INVOKABLE static int defaultWidth(Column column);
    // `wanted` between the column's minimum and what the content and the other column leave.
    static int clamp(Column column, int wanted, int workspace, int other);
    // A splitter drag: the width at the start plus the pointer's travel, rounded and clamped.
    Q_INVOKABLE static int dragged(Column column, int start, double travel, int workspace, int other);
    // A key on a focused splitter: Left/Right step (long with Shift) within the
    // limits, Home/Enter/Return the default; nothing for other keys.
    static std::optional<int> keyed(Column column, int current, int key, bool shift, int workspace, int other);
    // The file table's Size and Records columns by the files column's width.
    Q_INVOKABLE static bool showsSize(int filesWidth) { return filesWidth > kSizeHiddenAt; }
    Q_INVOKABLE static bool showsRecords(int filesWidth) { return filesWidth > kRecordsHiddenAt; }
    // The one column of the narrow page: "content", "files" or "tree".
    Q_INVOKABLE static QString narrowColumn(bool fileOpen, bool sectionSelected);

    // For the views: layout() as {tree, files}.
    Q_INVOKABLE static QVariantMap widths(int workspace, int storedTree, int storedFiles);
    // For the views: keyed(), or -1 when the key does nothing.
    Q_INVOKABLE static int keyWidth(Column column, int current, int pressed, bool shift, int workspace, int other);
};
