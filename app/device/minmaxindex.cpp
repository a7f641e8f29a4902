// SPDX-License-Identifier: MIT
#include "minmaxindex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

} // namespace

MinMaxIndex::MinMaxIndex(const QList<double> &values)
    : m_values(values)
{
    for (size_t level = 0; levelSize(level) > 1; ++level) {
        const size_t below = levelSize(level);
        std::vector<Pair> above((below + 1) / 2);
        for (size_t i = 0; i < above.size(); ++i) {
            const Pair a = pairAt(level, 2 * i);
            const Pair b = 2 * i + 1 < below ? pairAt(level, 2 * i + 1) : a;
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
    const auto take = [&out](Pair p) {
        out.min = std::min(out.min, double(p.min));
        out.max = std::max(out.max, double(p.max));
    };
    for (size_t level = 0; level < levelCount() && a < b; ++level) {
        if (a & 1)
            take(pairAt(level, a++));
        if (b & 1)
            take(pairAt(level, --b));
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
        if (level == levelCount() || at >= levelSize(level))
            return size();
        if (!pairAt(level, at).gap())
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
        if (pairAt(level, at).gap())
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
        if (!pairAt(level, at).gap())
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
        if (at >= levelSize(level) || pairAt(level, at).gap())
            --at;
    }
    return qsizetype(at);
}

MinMaxIndex::Pair MinMaxIndex::pairAt(size_t level, size_t at) const
{
    if (level > 0)
        return m_levels[level - 1][at];
    const double value = m_values[qsizetype(at)];
    return std::isnan(value) ? Pair{kInfinity, -kInfinity} : Pair{float(value), float(value)};
}

size_t MinMaxIndex::levelSize(size_t level) const
{
    return level == 0 ? size_t(m_values.size()) : m_levels[level - 1].size();
}
