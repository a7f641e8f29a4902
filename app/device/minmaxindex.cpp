#include "minmaxindex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

} // namespace

MinMaxIndex::MinMaxIndex(const QList<double> &values)
{
    std::vector<Pair> level(size_t(values.size()), Pair{kInfinity, -kInfinity});
    for (size_t i = 0; i < level.size(); ++i) {
        if (!std::isnan(values[qsizetype(i)]))
            level[i] = {float(values[qsizetype(i)]), float(values[qsizetype(i)])};
    }
    m_levels.push_back(std::move(level));
    while (m_levels.back().size() > 1) {
        const std::vector<Pair> &below = m_levels.back();
        std::vector<Pair> above((below.size() + 1) / 2);
        for (size_t i = 0; i < above.size(); ++i) {
            const Pair a = below[2 * i];
            const Pair b = 2 * i + 1 < below.size() ? below[2 * i + 1] : a;
            above[i] = {std::min(a.min, b.min), std::max(a.max, b.max)};
        }
        m_levels.push_back(std::move(above));
    }
}

MinMaxIndex::Extent MinMaxIndex::extent(qsizetype from, qsizetype to) const
{
    Extent out{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    size_t a = size_t(std::max<qsizetype>(from, 0));
    size_t b = size_t(std::min(to, size()));
    for (const std::vector<Pair> &level : m_levels) {
        if (a >= b)
            break;
        const auto take = [&out](Pair p) {
            out.min = std::min(out.min, double(p.min));
            out.max = std::max(out.max, double(p.max));
        };
        if (a & 1)
            take(level[a++]);
        if (b & 1)
            take(level[--b]);
        a >>= 1;
        b >>= 1;
    }
    return out;
}

qsizetype MinMaxIndex::nextValue(qsizetype i) const
{
    size_t level = 0;
    size_t at = size_t(std::max<qsizetype>(i, 0));
    // Up to the first node at or after i that holds a value: a left child's right
    // sibling, or a right child's parent's right neighbour.
    for (;;) {
        if (level == m_levels.size() || at >= m_levels[level].size())
            return size();
        if (!m_levels[level][at].gap())
            break;
        if (at & 1) {
            at = at / 2 + 1;
            ++level;
        } else {
            ++at;
        }
    }
    // Down to its first value.
    while (level > 0) {
        --level;
        at *= 2;
        if (m_levels[level][at].gap())
            ++at;
    }
    return qsizetype(at);
}

qsizetype MinMaxIndex::previousValue(qsizetype i) const
{
    if (i < 0 || size() == 0)
        return -1;
    size_t level = 0;
    size_t at = size_t(std::min(i, size() - 1));
    // Up to the last node at or before i that holds a value: a right child's left
    // sibling, or a left child's parent's left neighbour.
    for (;;) {
        if (!m_levels[level][at].gap())
            break;
        if (at & 1) {
            --at;
        } else {
            if (at == 0)
                return -1;
            at = at / 2 - 1;
            ++level;
        }
    }
    // Down to its last value; a last node without a right neighbour stands for itself above.
    while (level > 0) {
        --level;
        at = 2 * at + 1;
        if (at >= m_levels[level].size() || m_levels[level][at].gap())
            --at;
    }
    return qsizetype(at);
}
