// The virtual gauge over a real pseudo-terminal and the host's serial commands:
// a live stream at 1000 readings/s, and a 1 MB file read in chunks of 4096 bytes
// against the same bytes copied through the line raw.
#include "benchsupport.h"
#include "clock.h"
#include "eventchannel.h"
#include "hostcommands.h"
#include "hostserialtransport.h"
#include "protocoldetection.h"
#include "pseudoterminal.h"
#include "ptyserver.h"
#include "serialcommands.h"
#include "serialstate.h"
#include "v2client.h"
#include "virtualgauge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <thread>

namespace {

constexpr qint64 kFileSize = 1024 * 1024;

// A virtual gauge on a pseudo-terminal, connected in protocol v2.
class Rig
{
public:
    explicit Rig(const SimOptions &options)
        : m_gauge(Clock::system(), options)
        , m_server(m_gauge)
    {
        installSerialCommands(m_commands, m_state);
        PortRecord record;
        record.path = m_server.path();
        const auto connected = runFlagged(connect(std::make_shared<HostSerialTransport>(m_commands, record)));
        spinUntil([&] { return *connected; });
    }

    ~Rig()
    {
        if (client)
            spinUntil([done = runFlagged(client->disconnect())] { return *done; });
    }

    V2ClientPtr client;

private:
    QCoro::Task<> connect(TransportPtr transport)
    {
        client = std::dynamic_pointer_cast<V2Client>(co_await detectProtocol(transport, Clock::system()));
    }

    VirtualGauge m_gauge;
    PtyServer m_server;
    SerialState m_state;
    HostCommands m_commands;
};

void BM_Live1000PerSecond(benchmark::State &state)
{
    constexpr int kReadings = 3000;
    SimOptions options;
    options.liveRate = 1000;
    Rig rig(options);
    if (!rig.client) {
        state.SkipWithError("the virtual gauge did not connect");
        return;
    }
    std::vector<double> rates;
    qint64 missed = 0;
    for (auto _ : state) {
        std::optional<qint64> first;
        std::optional<qint64> last;
        int received = 0;
        const Remover remove = rig.client->onLive([&](const LiveEvent &event) {
            if (!event.seq)
                return;
            if (last && *event.seq != *last + 1)
                missed += *event.seq - *last - 1;
            if (!first)
                first = event.seq;
            last = event.seq;
            ++received;
        });
        const auto start = SteadyClock::now();
        spinUntil([done = runFlagged(rig.client->liveStart())] { return *done; });
        const bool complete = spinUntil([&] { return received >= kReadings; }, 20000);
        const double seconds = microsecondsSince(start) / 1e6;
        spinUntil([done = runFlagged(rig.client->liveStop())] { return *done; });
        remove();
        if (!complete) {
            state.SkipWithError("the readings stopped coming");
            break;
        }
        state.SetIterationTime(seconds);
        rates.push_back(received / seconds);
    }
    state.counters["readings_per_s_median"] = median(rates);
    state.counters["missed_seq"] = double(missed);
}

// Reads a 1 MB points file from the gauge's storage with maxchunk 4096.
void BM_ReadFile1MB(benchmark::State &state)
{
    QTemporaryDir root;
    SimOptions options;
    options.maxChunk = 4096;
    options.storageRoot = root.path();
    Rig rig(options);
    if (!rig.client) {
        state.SkipWithError("the virtual gauge did not connect");
        return;
    }
    QString project;
    spinUntil([&, done = runFlagged([](V2ClientPtr client, QString &project) -> QCoro::Task<> {
                   for (const ProjectRow &row : co_await client->prjList()) {
                       if (!row.name.isEmpty() && project.isEmpty())
                           project = row.name;
                   }
               }(rig.client, project))] { return *done; });
    const QStringList folders = QDir(root.path()).entryList({project}, QDir::Dirs);
    QFile file(root.path() + u'/' + folders.value(0) + QStringLiteral("/BENCH.csv"));
    if (project.isEmpty() || folders.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no project to put the file in");
        return;
    }
    file.write(QByteArray(kFileSize, 'x'));
    file.close();

    std::vector<double> samples;
    for (auto _ : state) {
        qint64 size = 0;
        const auto start = SteadyClock::now();
        spinUntil(
            [&, done = runFlagged([](V2ClientPtr client, QString project, qint64 &size) -> QCoro::Task<> {
                 size = (co_await client->readFile(project, QStringLiteral("metr"), QStringLiteral("BENCH.csv"))).size();
             }(rig.client, project, size))] { return *done; },
            60000);
        const double seconds = microsecondsSince(start) / 1e6;
        if (size != kFileSize) {
            state.SkipWithError("the file did not arrive whole");
            break;
        }
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(samples);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The same 1 MB written on the master and delivered to the program's channel.
void BM_RawCopy1MB(benchmark::State &state)
{
    PseudoTerminal pty;
    qint64 received = 0;
    EventChannel channel([&](const QVariant &message) {
        received += message.toMap().value(QStringLiteral("data")).toByteArray().size();
    });
    SerialState serialState;
    HostCommands commands;
    installSerialCommands(commands, serialState);
    const auto opened = runFlagged(commands.invoke(QStringLiteral("serial_open"),
                                                   {{"path", pty.path()}, {"baudRate", 115200}, {"onEvent", channel.id()}}));
    spinUntil([&] { return *opened; });
    const QByteArray block(kFileSize, 'x');
    std::vector<double> samples;
    for (auto _ : state) {
        received = 0;
        const auto start = SteadyClock::now();
        std::thread device([&] { pty.write(block); });
        const bool complete = spinUntil([&] { return received >= kFileSize; });
        device.join();
        const double seconds = microsecondsSince(start) / 1e6;
        if (!complete) {
            state.SkipWithError("the bytes did not arrive");
            break;
        }
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(samples);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

} // namespace

BENCHMARK(BM_Live1000PerSecond)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_ReadFile1MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_RawCopy1MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
