// SPDX-License-Identifier: MIT
#include "livereadings.h"

// Folds each live event into the state the live page shows. A configuration event only replaces
// the parameters. A reading or a lift-off enters the bounded history and, while one runs, the
// recording. A reading also feeds the running statistics and the missed-count check.
bool LiveReadings::handle(const LiveEvent &event, qint64 now)
{
    if (event.kind == LiveEvent::Kind::Cfg) {
        m_state.params = event.params;
        return false;
    }
    const bool value = event.kind == LiveEvent::Kind::Value;
    const LivePoint point{now, value ? std::optional<int>(event.raw) : std::nullopt};
    const bool recorded = m_recording.has_value();
    if (recorded) {
        m_recorded.append(point);
        m_recording->count = int(m_recorded.size());
    }
    // Drops the oldest point first so the history stays at kHistoryLength, 300 points; lift-offs
    // take a place too.
    if (m_state.history.size() >= LiveState::kHistoryLength)
        m_state.history.removeFirst();
    m_state.history.append(point);
    if (!value) {
        m_state.contact = false;
        return recorded;
    }
    m_stats.add(event.raw);
    if (event.seq)
        countMissed(*event.seq);
    m_state.value = event.raw;
    m_state.contact = true;
    m_state.stats = m_stats.snapshot();
    if (event.params)
        m_state.params = event.params;
    return recorded;
}

void LiveReadings::countMissed(qint64 seq)
{
    // Only a forward gap counts: after seq 10, seq 13 adds 2. A repeated or lower number adds
    // nothing but becomes the new reference.
    if (m_lastSeq && seq > *m_lastSeq + 1)
        m_state.missed += int(seq - *m_lastSeq - 1);
    m_lastSeq = seq;
}

void LiveReadings::begin()
{
    resetStats();
    m_lastSeq.reset();
}

void LiveReadings::resetStats()
{
    m_stats.reset();
    m_state.stats.reset();
    m_state.history.clear();
    m_state.missed = 0;
}

void LiveReadings::startRecording(qint64 now)
{
    m_recorded.clear();
    m_recording = LiveRecording{now, 0};
}

std::optional<RecordedLive> LiveReadings::stopRecording()
{
    if (!m_recording)
        return std::nullopt;
    RecordedLive recorded{m_recording->startedAt, std::exchange(m_recorded, {})};
    m_recording.reset();
    return recorded;
}
