// SPDX-License-Identifier: MIT
#pragma once

#include "liveevent.h"
#include "runningstats.h"

#include <QList>
#include <QMetaType>
#include <QVariant>
#include <optional>

// One live event as it arrived: the PC time (milliseconds since the epoch) and
// the raw reading, nothing for a lift-off.
struct LivePoint
{
    qint64 t = 0;
    std::optional<int> v;
    friend bool operator==(const LivePoint &, const LivePoint &) = default;
};

// What the live page shows, replaced whole on each change. Raw units throughout;
// the views read absent fields as undefined and a lift-off in `history` as null.
struct LiveState
{
    Q_GADGET
    Q_PROPERTY(QVariant value READ valueValue)
    Q_PROPERTY(bool contact MEMBER contact)
    Q_PROPERTY(QVariant stats READ statsValue)
    Q_PROPERTY(QVariantList history READ historyValue)
    Q_PROPERTY(QVariant params READ paramsValue)
    Q_PROPERTY(int missed MEMBER missed)

public:
    static constexpr qsizetype kHistoryLength = 300;

    std::optional<int> value; // last reading
    bool contact = false;     // true after a reading, false after a lift-off
    std::optional<StatsSnapshot> stats;
    QList<LivePoint> history; // oldest first, at most kHistoryLength
    std::optional<LiveParams> params;
    int missed = 0; // readings the gauge counted that never arrived

    QVariant valueValue() const;
    QVariant statsValue() const;
    QVariantList historyValue() const;
    QVariant paramsValue() const;
    friend bool operator==(const LiveState &, const LiveState &) = default;
};

// A running recording: when it began (PC time, ms since the epoch) and its points so far.
struct LiveRecording
{
    Q_GADGET
    Q_PROPERTY(qint64 startedAt MEMBER startedAt)
    Q_PROPERTY(int count MEMBER count)

public:
    qint64 startedAt = 0;
    int count = 0;
    friend bool operator==(const LiveRecording &, const LiveRecording &) = default;
};

// A finished recording, in arrival order.
struct RecordedLive
{
    qint64 startedAt = 0;
    QList<LivePoint> points;
};

Q_DECLARE_METATYPE(LiveState)
Q_DECLARE_METATYPE(LiveRecording)
