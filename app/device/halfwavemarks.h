// SPDX-License-Identifier: MIT
#pragma once

#include "ascangeometry.h"

#include <QList>
#include <QString>

// The half-waves the user marked on one A-scan, in depth order and numbered from 1,
// with the distances between them.
class HalfWaveMarks
{
public:
    struct Distance
    {
        int from = 0; // mark numbers, 1-based
        int to = 0;
        double mm = 0;
    };

    // Marks the echo, or unmarks it when it is marked already.
    void toggle(const Echo &echo);
    // Marks the echo unless it is marked already; answers whether it was added.
    bool mark(const Echo &echo);
    void remove(int number);
    void clear() { m_marks.clear(); }
    bool isEmpty() const { return m_marks.isEmpty(); }
    // Sorted by depth; mark k is entry k − 1.
    const QList<Echo> &marks() const { return m_marks; }
    // Each neighbouring pair and, with three or more marks, the first to the last.
    QList<Distance> distances() const;

    // "4,00 mm · 42 dB"
    static QString markText(const Echo &echo);
    // "1→2: 2,10 mm"
    static QString distanceText(const Distance &distance);
    // "Half-wave ≈ 0,30 mm (probe frequency assumed 5 MHz)"
    static QString halfWaveText(double width);

private:
    QList<Echo> m_marks;
};
