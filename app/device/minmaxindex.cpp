#include "minmaxindex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

} // namespace

MinMaxIndex::MinMaxIndex(const QList<double> &values)
{
    const qsizetype n = values.size();
    std::vector<Pair> level(size_t(n), Pair{kInfinity, -kInfinity});
    m_next.resize(size_t(n));
    m_previous.resize(size_t(n));
    qint32 previous = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (!std::isnan(values[i])) {
            level[size_t(i)] = {float(values[i]), float(values[i])};
            previous = qint32(i);
        }
        m_previous[size_t(i)] = previous;
    }
    qint32 next = qint32(n);
    for (qsizetype i = n - 1; i >= 0; --i) {
        if (!std::isnan(values[i]))
            next = qint32(i);
        m_next[size_t(i)] = next;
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
    return i >= size() ? size() : m_next[size_t(std::max<qsizetype>(i, 0))];
}

qsizetype MinMaxIndex::previousValue(qsizetype i) const
{
    return i < 0 ? -1 : m_previous[size_t(std::min(i, size() - 1))];
}
