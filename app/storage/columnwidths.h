// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The storage workspace's tree and file-list column widths, in pixels, as kept
// under "vlm.storage.cols": compact JSON.
struct ColumnWidths
{
    static constexpr int kDefaultTree = 260;
    static constexpr int kDefaultFiles = 440;
    static constexpr int kMinTree = 160;
    static constexpr int kMinFiles = 240;

    int tree = kDefaultTree;
    int files = kDefaultFiles;

    // Both widths raised to their minimums.
    static ColumnWidths atLeastMinimum(int tree, int files);
    // The stored widths, rounded and at least their minimums, when both are
    // numbers within int's range; else the defaults.
    static ColumnWidths fromJson(const QString &text);
    QString toJson() const;
    friend bool operator==(const ColumnWidths &, const ColumnWidths &) = default;
};
