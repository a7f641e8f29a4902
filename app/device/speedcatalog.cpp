// SPDX-License-Identifier: MIT
#include "speedcatalog.h"

namespace {

// The six categories the program has labels for, in display order. The list is a function-local
// static, so it is built once on first use.
const QStringList &knownCategories()
{
    static const QStringList order = {QStringLiteral("custom"), QStringLiteral("ferum"), QStringLiteral("alumin"),
                                      QStringLiteral("cuprum"), QStringLiteral("titan"), QStringLiteral("other")};
    return order;
}

} // namespace

SpeedCatalog::SpeedCatalog(const QList<SpeedRow> &rows)
    : m_rows(rows)
{
}

QString SpeedCatalog::normalised(const QString &query)
{
    return query.trimmed().toLower();
}

bool SpeedCatalog::matches(const SpeedRow &row, const QString &normalisedQuery)
{
    // Only the name is lower-cased here, so the query must already be normalised. The velocity
    // test is a prefix of its decimal text: "59" matches 5920 but not 1590.
    return row.name.toLower().contains(normalisedQuery) || QString::number(row.v).startsWith(normalisedQuery);
}

QString SpeedCatalog::labelKey(const QString &cat)
{
    return knownCategories().contains(cat) ? QStringLiteral("speed.cat.") + cat : QString();
}

QStringList SpeedCatalog::categories() const
{
    // The list starts from the known six, so they keep their places even when no entry uses them.
    // Any other category is appended once, at its first appearance.
    QStringList order = knownCategories();
    for (const SpeedRow &row : m_rows) {
        if (!order.contains(row.cat))
            order.append(row.cat);
    }
    return order;
}

QList<SpeedCatalog::Group> SpeedCatalog::groups(const QString &query, const QString &currentCat,
                                                const QHash<QString, bool> &opened) const
{
    const QString needle = normalised(query);
    QList<Group> groups;
    for (const QString &cat : categories()) {
        // Any non-empty query opens the group. Otherwise the group's entry in `opened` decides,
        // and a category missing from `opened` is open only when it equals currentCat.
        Group group{cat, {}, !needle.isEmpty() || opened.value(cat, cat == currentCat)};
        for (const SpeedRow &row : m_rows) {
            if (row.cat == cat && matches(row, needle))
                group.rows.append(row);
        }
        // Categories without a match are dropped, including known ones that have no entries, so no
        // empty heading is returned.
        if (!group.rows.isEmpty())
            groups.append(group);
    }
    return groups;
}

QList<SpeedRow> SpeedCatalog::pickerMatches(const QString &query) const
{
    const QString needle = normalised(query);
    QList<SpeedRow> found;
    if (needle.isEmpty())
        return found;
    for (const SpeedRow &row : m_rows) {
        // The count is checked before matching, so the scan stops as soon as kPickerMatches
        // entries are held.
        if (found.size() == kPickerMatches)
            break;
        if (matches(row, needle))
            found.append(row);
    }
    return found;
}
