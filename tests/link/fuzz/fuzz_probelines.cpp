// SPDX-License-Identifier: MIT
// Fuzz entry point of protocol detection's probe: arbitrary bytes answer one
// "proto 2" probe, cut into chunks whose sizes come from the first byte. The
// probe always ends, with the verdict its lines give one by one: the first
// answer to the probe itself decides, else the echo and the command line's
// output seen. Each line's class agrees with the v2 and v1 parsers.
#include "cliv1lines.h"
#include "fuzzsupport.h"
#include "linesplitter.h"
#include "protocoldetection.h"
#include "scriptedtransport.h"
#include "v2line.h"
#include "virtualclock.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

namespace {

void checkClass(const QString &line, ProbeLine kind)
{
    const V2Line v2 = parseV2Line(line);
    const bool answer = v2.id == 0 && v2.kind == V2Line::Kind::Ok && v2.fields.value(QStringLiteral("proto")) == u"2";
    const bool busy = v2.id == 0 && v2.kind == V2Line::Kind::Err && v2.code == u"busy";
    if ((kind == ProbeLine::V2Answer) != answer || (kind == ProbeLine::Busy) != busy)
        std::abort();
    if ((kind == ProbeLine::Echo) != (line == u"proto 2"))
        std::abort();
    const std::optional<DeviceIdentity> banner = parseV1Banner(line);
    if (banner && banner->isBootloader() && kind != ProbeLine::CommandLine)
        std::abort();
}

// The verdict of the lines taken one by one.
ProbeVerdict expectedVerdict(const QStringList &lines)
{
    bool echo = false;
    bool commandLine = false;
    for (const QString &line : lines) {
        const ProbeLine kind = classifyProbeLine(line);
        checkClass(line, kind);
        if (kind == ProbeLine::V2Answer)
            return ProbeVerdict::V2;
        if (kind == ProbeLine::Busy)
            return ProbeVerdict::Busy;
        echo = echo || kind == ProbeLine::Echo;
        commandLine = commandLine || kind == ProbeLine::CommandLine;
    }
    if (commandLine)
        return echo ? ProbeVerdict::Mixed : ProbeVerdict::Legacy;
    return echo ? ProbeVerdict::V2 : ProbeVerdict::None;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzApplication();
    if (size == 0 || size > std::size_t(LineSplitter::kMaxPending))
        return 0;
    const qsizetype step = 1 + data[0] % 23;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const ProbeVerdict expected = expectedVerdict(LineSplitter().push(bytes));

    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>();
    clock.run(transport->open());
    transport->onWrite = [&transport, &bytes, step](const QByteArray &) {
        for (qsizetype pos = 0; pos < bytes.size(); pos += step)
            transport->feed(bytes.mid(pos, step));
    };
    if (clock.run(probeOnce(transport, clock, 3000)) != expected)
        std::abort();
    return 0;
}
