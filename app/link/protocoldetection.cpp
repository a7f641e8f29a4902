// SPDX-License-Identifier: MIT
#include "protocoldetection.h"

#include "cliv1client.h"
#include "completion.h"
#include "legacyclientadapter.h"
#include "linesplitter.h"
#include "linkerrors.h"
#include "v2client.h"
#include "v2line.h"

#include <QRegularExpression>

namespace {

// Works out which firmware answers on a transport by writing a "proto 2" probe and sorting each
// reply line as a v2 answer, a busy answer, the command line's echo of the probe, its other
// output, or nothing known. probeOnce feeds one probe's lines through a ProbeState and settles on
// a direct answer, after 300 ms without new lines, or at the time limit. probeUntilDecided repeats
// probes through silence, mixed replies and busy answers, and detectProtocol starts the v2 client
// or the first-generation client behind an adapter, closing the transport when that start fails.
const QByteArray kProbe = QByteArrayLiteral("\nproto 2\n");
const QString kProbeEcho = QStringLiteral("proto 2");
constexpr qint64 kUsbProbeMs = 3000;
constexpr qint64 kBleProbeMs = 5000;
constexpr qint64 kQuietMs = 300;
constexpr qint64 kBusyPauseMs = 1000;
constexpr qint64 kBusyLimitMs = 130000;
// With no verdict the loop stops after two probes; a busy answer keeps it going whatever the
// count.
constexpr int kSilentProbes = 2;

// The command line's echo of its own commands, its banners, and its help text.
const QRegularExpression kCommandLineOutput(QStringLiteral(
    "^(help|version|fwud_erase|fwud_prog|reboot|get_serial_id|listen on|Qor VgCli v\\.?1\\..*|bootloader v.*"
    "|Available commands:|\\s*- [a-z_]+.*|.*\\bBootloader v\\.?\\d.*)$"));

struct ProbeState
{
    LineSplitter lines;
    bool echoSeen = false;
    bool commandLineSeen = false;

    // Notes the line; an answer to the probe itself settles the verdict at once.
    std::optional<ProbeVerdict> take(const QString &line)
    {
        switch (classifyProbeLine(line)) {
        case ProbeLine::V2Answer:
            return ProbeVerdict::V2;
        case ProbeLine::Busy:
            return ProbeVerdict::Busy;
        case ProbeLine::Echo:
            echoSeen = true;
            break;
        case ProbeLine::CommandLine:
            commandLineSeen = true;
            break;
        case ProbeLine::Other:
            break;
        }
        return std::nullopt;
    }

    ProbeVerdict verdict() const
    {
        // Any command-line output means first-generation firmware, and the echo alongside it makes
        // it Mixed, which the caller probes again. An echo alone counts as v2.
        if (commandLineSeen)
            return echoSeen ? ProbeVerdict::Mixed : ProbeVerdict::Legacy;
        return echoSeen ? ProbeVerdict::V2 : ProbeVerdict::None;
    }
};

// Probes until protocol v2 or the command line answered, twice when nothing
// answers, and for up to 130 s while the gauge says it is busy.
QCoro::Task<ProbeVerdict> probeUntilDecided(TransportPtr transport, Clock &clock)
{
    const qint64 probeMs = transport->kind() == TransportKind::Ble ? kBleProbeMs : kUsbProbeMs;
    const qint64 deadline = clock.now() + kBusyLimitMs;
    ProbeVerdict verdict = ProbeVerdict::None;
    // For a gauge that answers busy every time, the loop probes, pauses 1 s and probes again,
    // until the check after a busy answer finds the 130 s deadline passed; it then returns Busy.
    for (int attempt = 0; attempt < kSilentProbes || verdict == ProbeVerdict::Busy; ++attempt) {
        verdict = co_await probeOnce(transport, clock, probeMs);
        // A Mixed reply is probed once more, and Mixed again is taken as the command line.
        if (verdict == ProbeVerdict::Mixed) {
            verdict = co_await probeOnce(transport, clock, probeMs);
            if (verdict == ProbeVerdict::Mixed)
                verdict = ProbeVerdict::Legacy;
        }
        if (verdict == ProbeVerdict::V2 || verdict == ProbeVerdict::Legacy)
            break;
        if (verdict == ProbeVerdict::Busy) {
            if (clock.now() > deadline)
                break;
            co_await clock.sleep(kBusyPauseMs);
        }
    }
    co_return verdict;
}

QCoro::Task<DeviceClientPtr> startV2(TransportPtr transport, Clock &clock)
{
    auto client = std::make_shared<V2Client>(transport, clock);
    std::exception_ptr failure;
    try {
        co_await client->init();
    } catch (...) {
        failure = std::current_exception();
    }
    // A coroutine cannot co_await inside a catch handler, so the exception is held and rethrown
    // only after the transport is closed.
    if (failure) {
        co_await closeQuietly(transport);
        std::rethrow_exception(failure);
    }
    co_return client;
}

QCoro::Task<DeviceClientPtr> startV1(TransportPtr transport, Clock &clock)
{
    auto client = std::make_shared<CliV1Client>(transport, clock, CliV1Options{.opened = true});
    std::exception_ptr failure;
    try {
        co_await client->connect();
    } catch (const UnknownDeviceError &) {
        failure = std::current_exception();
    }
    // Any other failure: the client has already closed the transport.
    if (failure) {
        co_await closeQuietly(transport);
        std::rethrow_exception(failure);
    }
    co_return std::make_shared<LegacyClientAdapter>(client);
}

} // namespace

ProbeLine classifyProbeLine(const QString &line)
{
    const V2Line parsed = parseV2Line(line);
    // Only untagged lines (id 0) can answer the probe, which carries no request id.
    if (parsed.id == 0) {
        if (parsed.kind == V2Line::Kind::Ok && parsed.fields.value(QStringLiteral("proto")) == QLatin1String("2"))
            return ProbeLine::V2Answer;
        if (parsed.kind == V2Line::Kind::Err && parsed.code == QLatin1String("busy"))
            return ProbeLine::Busy;
    }
    if (line == kProbeEcho)
        return ProbeLine::Echo;
    return kCommandLineOutput.match(line).hasMatch() ? ProbeLine::CommandLine : ProbeLine::Other;
}

QCoro::Task<ProbeVerdict> probeOnce(TransportPtr transport, Clock &clock, qint64 timeLimitMs)
{
    auto state = std::make_shared<ProbeState>();
    Completion<ProbeVerdict> done;
    ClockTimer quiet(clock);
    ClockTimer overall(clock);

    // The state is shared with the timer callbacks. quiet is captured by reference, and the
    // reference stays valid because the listener is removed before this coroutine returns.
    const Remover removeListener = transport->onData([state, done, &quiet](const QByteArray &bytes) mutable {
        for (const QString &line : state->lines.push(bytes)) {
            if (done.isSettled())
                return;
            if (const auto answer = state->take(line)) {
                done.complete(*answer);
                return;
            }
            // Each line that settles nothing restarts the 300 ms quiet timer, so the summary
            // verdict is taken only once the replies pause.
            quiet.start(kQuietMs, [state, done]() mutable { done.complete(state->verdict()); });
        }
    });
    overall.start(timeLimitMs, [state, done]() mutable { done.complete(state->verdict()); });

    try {
        co_await transport->write(kProbe);
    } catch (...) {
        done.complete(ProbeVerdict::None);
    }
    const ProbeVerdict verdict = co_await done;
    removeListener();
    co_return verdict;
}

QCoro::Task<DeviceClientPtr> detectProtocol(TransportPtr transport, Clock &clock, Silence silence)
{
    co_await transport->open();
    const ProbeVerdict verdict = co_await probeUntilDecided(transport, clock);
    if (verdict == ProbeVerdict::V2)
        co_return co_await startV2(transport, clock);
    // A Bluetooth link only ever carries protocol v2, and a silent gauge may not be up yet.
    const bool noCommandLine = transport->kind() == TransportKind::Ble
                               || (verdict == ProbeVerdict::None && silence == Silence::NotThere);
    if (noCommandLine) {
        co_await closeQuietly(transport);
        throw TimeoutError(kProbeEcho);
    }
    co_return co_await startV1(transport, clock);
}
