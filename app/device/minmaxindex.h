// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <vector>

// Minimum and maximum of any index range of a series in O(log n), gaps (NaN) left
// out, so that a chart draws a long series in time proportional to its pixels. Keeps
// the values it was made from.
class MinMaxIndex
{
public:
    struct Extent
    {
        double min;
        double max;
        bool empty() const { return min > max; }
    };

    MinMaxIndex() = default;
    explicit MinMaxIndex(const QList<double> &values);

    // Over the indices [from, to); empty when the range holds only gaps.
    Extent extent(qsizetype from, qsizetype to) const;
    // The first index ≥ i that is no gap (size() when none), and the last ≤ i (−1 when none).
    qsizetype nextValue(qsizetype i) const;
    qsizetype previousValue(qsizetype i) const;
    qsizetype size() const { return m_values.size(); }

private:
    struct Pair
    {
        float min;
        float max;
        bool gap() const { return min > max; }
    };
    // Level 0 is the values themselves (a gap an empty pair); each level above holds the
    // pairs of two neighbours below, so nextValue and previousValue also search in O(log n).
    Pair pairAt(size_t level, size_t at) const;
    size_t levelSize(size_t level) const;
    size_t levelCount() const { return m_levels.size() + 1; }

    QList<double> m_values; // shared with the caller's list, not copied
    std::vector<std::vector<Pair>> m_levels; // from level 1 up
};
