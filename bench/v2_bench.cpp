// SPDX-License-Identifier: MIT
// Protocol v2: the receive path's parse rate, the client's added round-trip time
// on a real pseudo-terminal through the host's serial commands, and live events
// through the client.
#include "benchsupport.h"
#include "crc32.h"
#include "hostcommands.h"
#include "hostserialtransport.h"
#include "pseudoterminal.h"
#include "scriptedtransport.h"
#include "serialcommands.h"
#include "serialstate.h"
#include "v2client.h"
#include "v2link.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A recorded gauge stream for one pending request (id 1): rows, events, binary
// blocks for it and for another request, answers of other ids, and the final OK.
QByteArray recordedStream()
{
    // The block's bytes step by 7 modulo 256, and since 7 and 256 share no factor all 256 byte
    // values appear once each. Byte 38 is 266 − 256 = 10, a newline, so the binary payload holds a
    // line break that a line splitter would wrongly cut at.
    QByteArray block(256, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    // The CRC is computed once, and the header is reused for every block. Prefixed with an id, it
    // announces exactly 256 raw bytes, which a reader must take by count rather than by line.
    const QByteArray header = " BIN 256 " + v2CrcText(Crc32::of(block)) + '\n';
    QByteArray stream;
    // Whole rounds are appended until the stream has reached at least 4 MiB, so it ends on a round
    // boundary just past that size.
    for (int i = 0; stream.size() < 4 * 1024 * 1024; ++i) {
        // Each round yields one live event, with t cycling 1000..1499 and seq counting rounds.
        // These events feed the onEvent counter that is checked after feeding.
        stream += "! m t=" + QByteArray::number(1000 + i % 500) + " v=5920 p=1 e=0 seq=" + QByteArray::number(i) + '\n';
        // A row for the pending id 1 with a quoted non-ASCII name and a CRLF ending, so quoting,
        // UTF-8 and the carriage return all go through the parser.
        stream += "1 * name=\"Проект " + QByteArray::number(i) + "\" metr=12 a=3 b=1 current=0\r\n";
        stream += "1" + header + block;
        stream += "! nc\n";
        // The same block under id 7 and an answer for id 9 are data for requests other than id 1,
        // placed between id 1's own lines.
        stream += "7" + header + block;
        stream += "9 OK size=600 eof=0\n";
    }
    // Only this last line finishes request 1, so `done` becomes true only after the whole stream
    // has been consumed.
    return stream + "1 OK\n";
}

void BM_ParseRate(benchmark::State &state)
{
    // The stream is built once outside the loop, so only feeding is inside the timed region.
    const QByteArray stream = recordedStream();
    constexpr qsizetype kChunk = 4096; // as the host posts them
    for (auto _ : state) {
        // A fresh transport, link and request are made each iteration, so no parser state carries
        // over between iterations. Their setup is kept out of the timing.
        state.PauseTiming();
        auto transport = std::make_shared<ScriptedTransport>();
        QCoro::waitFor(transport->open());
        auto link = std::make_shared<V2Link>(transport, Clock::system());
        qint64 events = 0;
        link->onEvent([&events](const QString &, const V2Fields &) { ++events; });
        // The request is issued before any bytes are fed, so the rows and the final OK find a
        // pending id 1. processEvents then runs queued work before the clock resumes.
        const auto done = runFlagged(link->request(QStringLiteral("metr_read")));
        QCoreApplication::processEvents();
        state.ResumeTiming();

        // Fixed 4096-byte cuts land at arbitrary points in lines and blocks. For example, a
        // 256-byte block starting at offset 4000 is split 96 + 160 across two feeds, and the last
        // chunk is shorter unless the size divides evenly.
        for (qsizetype pos = 0; pos < stream.size(); pos += kChunk)
            transport->feed(stream.mid(pos, kChunk));

        state.PauseTiming();
        // Completion and at least one event are checked with timing paused. A failure marks the
        // run but the loop goes on.
        if (!spinUntil([&] { return *done; }) || events == 0)
            state.SkipWithError("the stream did not complete the request");
        link->dispose();
        state.ResumeTiming();
    }
    // Stream size times iterations makes the report show throughput in bytes per second.
    state.SetBytesProcessed(state.iterations() * stream.size());
}

// The gauge on the master side: answers every request line "<id> <command> ..."
// with "<id> OK" at once, or streams live events on request.
class Peer
{
public:
    // m_thread is declared last, so m_pty, m_stop and m_events are already initialised when the
    // thread begins run().
    explicit Peer(const PseudoTerminal &pty)
        : m_pty(pty)
        , m_thread([this] { run(); })
    {
    }

    // run checks m_stop once per loop pass, so the join waits for the current pass, including its
    // read, to finish.
    ~Peer()
    {
        m_stop = true;
        m_thread.join();
    }

    // Another thread calls this. The count is taken on run's next pass, and a second call before
    // then replaces the first.
    void streamEvents(int count)
    {
        m_events = count;
    }

private:
    void run()
    {
        QByteArray pending;
        while (!m_stop) {
            // exchange(0) reads and clears the request in one step, so each request is sent at
            // most once.
            if (const int count = m_events.exchange(0))
                sendEvents(count);
            // Input arrives a byte at a time and is accumulated, so a request line can come in
            // pieces across passes.
            pending += m_pty.read(1, 1);
            qsizetype end;
            // Every complete line is answered, and an unfinished tail stays in pending for later
            // passes.
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                // The text before the first space is echoed as the id, so "5 msc" is answered with
                // "5 OK".
                m_pty.write(line.left(line.indexOf(' ')) + " OK\n");
            }
        }
    }

    void sendEvents(int count)
    {
        // seq restarts at 0 for every burst, which matches BM_LiveEvents resetting expectedSeq per
        // iteration.
        QByteArray burst;
        for (int seq = 0; seq < count; ++seq)
            burst += "! m t=" + QByteArray::number(1000 + seq % 700) + " v=5920 p=1 e=0 seq=" + QByteArray::number(seq)
                + '\n';
        // The whole burst goes out in one write, so the events arrive back to back.
        m_pty.write(burst);
    }

    const PseudoTerminal &m_pty;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_events{0};
    std::thread m_thread;
};

// The host's serial commands on a pseudo-terminal, an open HostSerialTransport
// and a V2Client on it, with the peer answering.
class Rig
{
public:
    // m_peer is declared last among the members, so its thread starts after the pty exists. Until
    // the transport opens, nothing reaches it.
    Rig()
        : m_peer(m_pty)
    {
        installSerialCommands(m_commands, m_state);
        transport = std::make_shared<HostSerialTransport>(m_commands, PortRecord{m_pty.path(), {}, {}, {}, {}, {}});
        QCoro::waitFor(transport->open());
        // The client is built on the transport already opened above.
        client = std::make_shared<V2Client>(transport, Clock::system());
    }

    ~Rig()
    {
        // Closing happens in the destructor body, before any member is destroyed. Then m_peer goes
        // first among the private members, joining its thread while the pty still exists.
        QCoro::waitFor(transport->close());
    }

    Peer &peer() { return m_peer; }

    std::shared_ptr<HostSerialTransport> transport;
    V2ClientPtr client;

private:
    PseudoTerminal m_pty;
    SerialState m_state;
    HostCommands m_commands;
    Peer m_peer;
};

// The same bytes as the client's request, written straight to the transport;
// the peer's answer uses id 0, which the link ignores.
double rawRoundTrip(HostSerialTransport &transport)
{
    // answered becomes true only once the accumulated bytes end with a newline, that is, when the
    // peer's "0 OK" line is complete.
    bool answered = false;
    QByteArray received;
    // The Remover is called before returning, so the callback capturing these locals is taken off
    // the transport.
    const Remover remove = transport.onData([&](const QByteArray &bytes) {
        received += bytes;
        answered = received.endsWith('\n');
    });
    const auto start = SteadyClock::now();
    const auto written = runFlagged(transport.write("0 msc\n"));
    // Both the write's completion and the answer must arrive. A false result from spinUntil means
    // the wait gave up, and it is reported as -1.
    const bool ok = spinUntil([&] { return answered && *written; });
    const double us = microsecondsSince(start);
    remove();
    return ok ? us : -1;
}

// Times msc() through the client's full request path, from issue to completion, and returns -1 if
// it never completes.
double clientRoundTrip(V2Client &client)
{
    const auto start = SteadyClock::now();
    const auto done = runFlagged(client.msc());
    const bool ok = spinUntil([&] { return *done; });
    return ok ? microsecondsSince(start) : -1;
}

void BM_RequestRoundTrip(benchmark::State &state)
{
    // One rig serves every iteration, so the pty, peer thread and open transport are set up only
    // once.
    Rig rig;
    std::vector<double> raw;
    std::vector<double> client;
    for (auto _ : state) {
        // The raw and client trips alternate within each iteration, so both see the same
        // conditions. Only the client trip becomes the iteration time.
        const double rawUs = rawRoundTrip(*rig.transport);
        const double clientUs = clientRoundTrip(*rig.client);
        if (rawUs < 0 || clientUs < 0) {
            state.SkipWithError("no answer");
            break;
        }
        raw.push_back(rawUs);
        client.push_back(clientUs);
        state.SetIterationTime(clientUs / 1e6);
    }
    const double rawMedian = median(raw);
    const double clientMedian = median(client);
    state.counters["raw_median_us"] = rawMedian;
    state.counters["client_median_us"] = clientMedian;
    // This is a difference of medians, not a median of differences. For example, 180 µs client and
    // 150 µs raw report 30 µs.
    state.counters["overhead_median_us"] = clientMedian - rawMedian;
}

void BM_LiveEvents(benchmark::State &state)
{
    constexpr int kEvents = 20000;
    Rig rig;
    qint64 received = 0;
    qint64 expectedSeq = 0;
    bool inOrder = true;
    // inOrder is never reset, so one out-of-place seq in any iteration makes every later iteration
    // fail too.
    rig.client->onLive([&](const LiveEvent &event) {
        inOrder = inOrder && event.seq == expectedSeq;
        ++expectedSeq;
        ++received;
    });
    std::vector<double> rates;
    for (auto _ : state) {
        // Both counters are reset because the peer numbers each burst from 0.
        received = 0;
        expectedSeq = 0;
        const auto start = SteadyClock::now();
        rig.peer().streamEvents(kEvents);
        // The timed span runs from the request to the 20000th event, including the hop through the
        // peer's thread.
        const bool complete = spinUntil([&] { return received == kEvents; });
        const double seconds = microsecondsSince(start) / 1e6;
        if (!complete || !inOrder) {
            state.SkipWithError("events lost or out of order");
            break;
        }
        state.SetIterationTime(seconds);
        // For example, 20000 events in 0.25 s give 80000 events per second.
        rates.push_back(kEvents / seconds);
    }
    state.counters["events_per_s_median"] = median(rates);
    state.SetItemsProcessed(state.iterations() * kEvents);
}

} // namespace

BENCHMARK(BM_ParseRate)->Unit(benchmark::kMillisecond)->Repetitions(5);
// Each repetition runs a fixed 2000 round trips. With manual time, the reported time is the client
// trip alone.
BENCHMARK(BM_RequestRoundTrip)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2000)->Repetitions(5);
BENCHMARK(BM_LiveEvents)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(5);
