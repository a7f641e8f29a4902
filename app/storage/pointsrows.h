// SPDX-License-Identifier: MIT
#pragma once

#include "parsewarning.h"
#include "runningstats.h"

#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// A points file as its views keep it, read once: 16 bytes a record and each date and
// combination of settings once, with its counts, statistics and warnings. Holds no
// bytes of the file, so an open file costs its rows rather than its text.
struct PointsRows
{
    // What records have in common: their date (an entry of `dates`) and settings.
    struct Shared
    {
        int date = 0;
        int speed = 0;
        int modeRaw = 0;
        int probe = 0;
        friend bool operator==(const Shared &, const Shared &) = default;
        friend size_t qHash(const Shared &s, size_t seed) { return qHashMulti(seed, s.date, s.speed, s.modeRaw, s.probe); }
    };
    // A record as read: its index among the lines, its time's digits hhmmss as one
    // number (the parser takes two digits each), its thickness and its entry in
    // `shared`. A file read whole into memory has far fewer than 2^31 lines.
    struct Row
    {
        qint32 index = 0;
        qint32 time = 0;
        qint32 thickness = 0;
        qint32 shared = 0;
    };

    QList<Row> rows;
    QList<Shared> shared; // each once, in file order
    QStringList dates;    // each date once, in file order
    qint64 recordCount = 0; // lines after the header, good and bad alike
    QString serial;         // the header's digits; empty when the header is bad
    QList<ParseWarning> warnings;
    std::optional<StatsSnapshot> stats; // of the non-zero thicknesses

    static std::shared_ptr<const PointsRows> read(QByteArrayView bytes);
};
