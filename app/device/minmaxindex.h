#pragma once

#include <QList>
#include <vector>

// Minimum and maximum of any index range of a series in O(log n), gaps (NaN) left
// out, so that a chart draws a long series in time proportional to its pixels.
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
    qsizetype size() const { return m_levels.empty() ? 0 : qsizetype(m_levels.front().size()); }

private:
    struct Pair
    {
        float min;
        float max;
        bool gap() const { return min > max; }
    };
    // Level 0 holds each value (a gap as an empty pair); each level above, the pairs of two
    // neighbours below, so nextValue and previousValue also search it in O(log n).
    std::vector<std::vector<Pair>> m_levels;
};
