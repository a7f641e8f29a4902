// SPDX-License-Identifier: MIT
#include "halfwavemarks.h"

#include "format.h"
#include "localization.h"

#include <algorithm>

void HalfWaveMarks::toggle(const Echo &echo)
{
    // removeAll compares by Echo equality. The echo is marked only when nothing was removed.
    if (m_marks.removeAll(echo) == 0)
        mark(echo);
}

bool HalfWaveMarks::mark(const Echo &echo)
{
    if (m_marks.contains(echo))
        return false;
    // upper_bound on x keeps the list sorted by depth. An echo at the same x as an existing mark
    // goes after it.
    const auto place = std::upper_bound(m_marks.begin(), m_marks.end(), echo,
                                        [](const Echo &a, const Echo &b) { return a.x < b.x; });
    m_marks.insert(place, echo);
    return true;
}

void HalfWaveMarks::remove(int number)
{
    // Numbers outside 1..size() are ignored.
    if (number >= 1 && number <= m_marks.size())
        m_marks.removeAt(number - 1);
}

QList<HalfWaveMarks::Distance> HalfWaveMarks::distances() const
{
    QList<Distance> out;
    const int n = int(m_marks.size());
    // Marks at x = 1, 3 and 6 give 1→2: 2, 2→3: 3 and then 1→3: 5. Fewer than two marks give an
    // empty list, and exactly two give only their pair.
    for (int k = 1; k < n; ++k)
        out.append({k, k + 1, m_marks[k].x - m_marks[k - 1].x});
    if (n >= 3)
        out.append({1, n, m_marks.last().x - m_marks.first().x});
    return out;
}

QString HalfWaveMarks::markText(const Echo &echo)
{
    return QStringLiteral("%1 %2 · %3 %4")
        .arg(formatFixed(echo.x, 2), translate(QStringLiteral("unit.mm")), QString::number(echo.level),
             translate(QStringLiteral("unit.db")));
}

QString HalfWaveMarks::distanceText(const Distance &distance)
{
    return QStringLiteral("%1→%2: %3 %4")
        .arg(QString::number(distance.from), QString::number(distance.to), formatFixed(distance.mm, 2),
             translate(QStringLiteral("unit.mm")));
}

QString HalfWaveMarks::halfWaveText(double width)
{
    // The width gets two decimals and the probe frequency none.
    return translate(QStringLiteral("ascan.halfWave"),
                     {{QStringLiteral("w"), formatFixed(width, 2)}, {QStringLiteral("f"), formatFixed(ascan::kProbeFrequency, 0)}});
}
