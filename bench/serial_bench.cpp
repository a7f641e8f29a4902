// SPDX-License-Identifier: MIT
// Serial service through a pseudo-terminal, with the event loop delivering to the
// channel's handler as in the program: throughput, receive latency, close time.
#include "benchsupport.h"
#include "eventchannel.h"
#include "hostcommands.h"
#include "pseudoterminal.h"
#include "serialcommands.h"
#include "serialstate.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The host side as the program sets it up, with one port open on a fresh terminal.
class Rig
{
public:
    // Members are built in declaration order, so the terminal and the channel already exist when
    // the body uses their path and id; the serial commands must be installed into m_commands
    // before the first open can invoke them.
    explicit Rig(EventChannel::Handler handler)
        : m_channel(std::move(handler))
    {
        installSerialCommands(m_commands, m_state);
        m_id = open();
    }

    quint32 id() const { return m_id; }
    const PseudoTerminal &pty() const { return m_pty; }

    // Blocks on the serial_open command for the terminal's path at 115200 baud, with events sent
    // to this channel, and returns the new port's id; it can be called again after a close.
    quint32 open()
    {
        return QCoro::waitFor(m_commands.invoke(
                                  QStringLiteral("serial_open"),
                                  {{"path", m_pty.path()}, {"baudRate", 115200}, {"onEvent", m_channel.id()}}))
            .toUInt();
    }

    void close(quint32 id) { QCoro::waitFor(m_commands.invoke(QStringLiteral("serial_close"), {{"id", id}})); }

private:
    PseudoTerminal m_pty;
    EventChannel m_channel;
    SerialState m_state;
    HostCommands m_commands;
    quint32 m_id = 0;
};

// A device thread writes 10 MiB in 64 KiB chunks (10 × 1024 × 1024 / 65536 = 160 writes) while
// this thread spins the event loop until the handler has counted every byte.
void BM_Throughput(benchmark::State &state)
{
    constexpr qint64 kStream = 10 * 1024 * 1024;
    qint64 received = 0;
    Rig rig([&](const QVariant &message) {
        received += message.toMap().value(QStringLiteral("data")).toByteArray().size();
    });
    const std::vector<char> chunk(64 * 1024, 'u');

    for (auto _ : state) {
        // The handler runs only on this thread, from the event loop, so the count needs no lock.
        received = 0;
        std::thread device([&] {
            for (qint64 sent = 0; sent < kStream; sent += qint64(chunk.size()))
                rig.pty().write(QByteArrayView(chunk.data(), qsizetype(chunk.size())));
        });
        const bool complete = spinUntil([&] { return received >= kStream; });
        // Joined before any break: destroying a joinable std::thread calls std::terminate.
        device.join();
        if (!complete) {
            state.SkipWithError("stream did not arrive");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kStream);
}

// Timed from just before the one-byte write to the handler's own timestamp, so the loop's work
// after delivery is not counted.
void BM_ReceiveLatency(benchmark::State &state)
{
    SteadyClock::time_point deliveredAt;
    bool delivered = false;
    Rig rig([&](const QVariant &) {
        deliveredAt = SteadyClock::now();
        delivered = true;
    });
    std::vector<double> samples;

    for (auto _ : state) {
        // Cleared so an earlier delivery cannot end this wait.
        delivered = false;
        const auto sentAt = SteadyClock::now();
        rig.pty().write("?");
        if (!spinUntil([&] { return delivered; })) {
            state.SkipWithError("byte did not arrive");
            break;
        }
        const double seconds = std::chrono::duration<double>(deliveredAt - sentAt).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    state.counters["median_us"] = median(samples);
}

// The port the rig opened is closed first, so each iteration has exactly one port open and only
// its close is timed.
void BM_Close(benchmark::State &state)
{
    Rig rig([](const QVariant &) {});
    rig.close(rig.id());
    std::vector<double> samples;

    for (auto _ : state) {
        const quint32 id = rig.open();
        // Let the reader settle into its wait, where a close has to wake it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto start = SteadyClock::now();
        rig.close(id);
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    state.counters["median_us"] = median(samples);
}

} // namespace

// Throughput uses wall time because the writing happens on another thread.
BENCHMARK(BM_Throughput)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_ReceiveLatency)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2000)->Repetitions(5);
BENCHMARK(BM_Close)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200)->Repetitions(5);
