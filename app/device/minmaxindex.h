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
    qsizetype size() const { return qsizetype(m_next.size()); }

private:
    struct Pair
    {
        float min;
        float max;
    };
    std::vector<std::vector<Pair>> m_levels;
    std::vector<qint32> m_next;
    std::vector<qint32> m_previous;
};
