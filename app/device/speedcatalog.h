// SPDX-License-Identifier: MIT
#pragma once

#include "v2records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The gauge's velocity list as the views search it: entries matched by a typed
// query, grouped by category in display order, and the picker's few matches.
class SpeedCatalog
{
public:
    struct Group
    {
        QString cat;
        QList<SpeedRow> rows; // the matching entries, in the gauge's order
        bool open = false;
    };

    static constexpr int kPickerMatches = 8;

    explicit SpeedCatalog(const QList<SpeedRow> &rows);

    // The query trimmed and lower-cased; an entry matches when its name contains it
    // or its velocity written in decimal starts with it.
    static QString normalised(const QString &query);
    static bool matches(const SpeedRow &row, const QString &normalisedQuery);
    // The dictionary key of a category's label; empty for a key the program does not know.
    static QString labelKey(const QString &cat);

    // The six known categories, then the others in order of first appearance.
    QStringList categories() const;
    // Groups holding matches only. A typed query opens every group; otherwise a group
    // is open when `opened` says so, by default only the one of `currentCat`.
    QList<Group> groups(const QString &query, const QString &currentCat, const QHash<QString, bool> &opened) const;
    // Up to kPickerMatches entries in the gauge's order; none for an empty query.
    QList<SpeedRow> pickerMatches(const QString &query) const;

private:
    QList<SpeedRow> m_rows;
};
