// SPDX-License-Identifier: MIT
#include "versioncompare.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

// Answers 0 for an index past the list's end, so "2.10" against "2.10.0" sees a third part of 0. A
// part that toLongLong rejects, such as "rc1" or an empty part, answers nothing.
std::optional<qlonglong> partAt(const QStringList &parts, qsizetype index)
{
    if (index >= parts.size())
        return 0;
    bool ok = false;
    const qlonglong number = parts.at(index).toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

} // namespace

bool versionAtLeast(const QString &version, const QString &minimum)
{
    const QStringList have = version.split(QLatin1Char('.'));
    const QStringList need = minimum.split(QLatin1Char('.'));
    // Walks the longer list and stops at the first unequal part: "2.4.0" against "2.10" ties on 2,
    // then 4 < 10 gives false. A non-number only matters once all earlier parts have tied.
    for (qsizetype i = 0; i < std::max(have.size(), need.size()); ++i) {
        const std::optional<qlonglong> a = partAt(have, i);
        const std::optional<qlonglong> b = partAt(need, i);
        if (!a || !b)
            return false;
        if (*a != *b)
            return *a > *b;
    }
    return true;
}
