// SPDX-License-Identifier: MIT
#pragma once

#include "livestate.h"
#include "runningstats.h"

// The live readings of one connection: turns each live event into a new
// LiveState, keeps the running statistics, counts readings the gauge numbered
// but never sent, and holds the points of a running recording.
class LiveReadings
{
public:
    const LiveState &state() const { return m_state; }
    const std::optional<LiveRecording> &recording() const { return m_recording; }

    // One event that arrived at `now` (ms since the epoch); true when it was recorded.
    bool handle(const LiveEvent &event, qint64 now);
    // A new listening period: statistics from zero and the gauge's numbering forgotten.
    void begin();
    void setParams(std::optional<LiveParams> params) { m_state.params = params; }
    // Statistics, history and missed count from zero; the reading, contact and parameters stay.
    void resetStats();
    void startRecording(qint64 now);
    // Nothing when not recording.
    std::optional<RecordedLive> stopRecording();
    // Back to the state before any listening; a running recording is dropped.
    void clear() { *this = LiveReadings(); }

private:
    void countMissed(qint64 seq);

    LiveState m_state;
    RunningStats m_stats;
    std::optional<qint64> m_lastSeq;
    std::optional<LiveRecording> m_recording;
    QList<LivePoint> m_recorded;
};
