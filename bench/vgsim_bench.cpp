// SPDX-License-Identifier: MIT
// The virtual gauge over a real pseudo-terminal and the host's serial commands:
// a live stream at 1000 readings/s, a 1 MB file read in chunks of 4096 bytes
// against the same bytes copied through the line raw, and a 512 KiB firmware
// image sent in chunks of 256 bytes against the same bytes written raw and
// against the same fwud_data requests written bare, without the client.
#include "benchsupport.h"
#include "clock.h"
#include "crc32.h"
#include "eventchannel.h"
#include "hostcommands.h"
#include "hostserialtransport.h"
#include "protocoldetection.h"
#include "pseudoterminal.h"
#include "ptyserver.h"
#include "serialcommands.h"
#include "serialstate.h"
#include "v2client.h"
#include "v2line.h"
#include "virtualgauge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <atomic>
#include <thread>

namespace {

// 1 MiB for the file and 512 KiB for the image. With kChunk 256, the image is 524288 / 256 = 2048
// chunks, the divisor behind both per_chunk_us counters.
constexpr qint64 kFileSize = 1024 * 1024;
constexpr qint64 kImageSize = 512 * 1024;
constexpr qint64 kChunk = 256; // the virtual gauge's maxchunk

// What a v2 transfer sends: hexadecimal text without line breaks.
QByteArray firmwareData()
{
    // The 16-byte pattern repeated 32768 times gives exactly kImageSize bytes, all of them hex
    // digits.
    return QByteArray("0123456789ABCDEF").repeated(kImageSize / 16);
}

// A virtual gauge on a pseudo-terminal, connected in protocol v2.
class Rig
{
public:
    // The gauge is built first, and the pty server on it provides the path the transport opens.
    // The serial commands are installed before the transport that invokes them is made.
    explicit Rig(const SimOptions &options)
        : m_gauge(Clock::system(), options)
        , m_server(m_gauge)
    {
        installSerialCommands(m_commands, m_state);
        PortRecord record;
        record.path = m_server.path();
        transport = std::make_shared<HostSerialTransport>(m_commands, record);
        // Protocol detection runs as a coroutine. The constructor spins until it finishes, and the
        // result of the wait is not checked here.
        const auto connected = runFlagged(connect(transport));
        spinUntil([&] { return *connected; });
    }

    ~Rig()
    {
        // Only a connected client is disconnected. Spinning keeps the gauge and pty server alive
        // until the disconnect finishes, since they are destroyed only after this body.
        if (client)
            spinUntil([done = runFlagged(client->disconnect())] { return *done; });
    }

    TransportPtr transport;
    V2ClientPtr client;

private:
    QCoro::Task<> connect(TransportPtr transport)
    {
        // The cast yields null when detection gives no client or a client of another protocol.
        // That is why every benchmark checks rig.client before use.
        client = std::dynamic_pointer_cast<V2Client>(co_await detectProtocol(transport, Clock::system()));
    }

    VirtualGauge m_gauge;
    PtyServer m_server;
    SerialState m_state;
    HostCommands m_commands;
};

void BM_Live1000PerSecond(benchmark::State &state)
{
    // At 1000 readings per second, 3000 readings take about three seconds per iteration.
    constexpr int kReadings = 3000;
    SimOptions options;
    options.liveRate = 1000;
    Rig rig(options);
    if (!rig.client) {
        state.SkipWithError("the virtual gauge did not connect");
        return;
    }
    std::vector<double> rates;
    // missed is declared outside the loop, so it sums gaps over all iterations of this run, while
    // first, last and received restart each iteration.
    qint64 missed = 0;
    for (auto _ : state) {
        std::optional<qint64> first;
        std::optional<qint64> last;
        int received = 0;
        const Remover remove = rig.client->onLive([&](const LiveEvent &event) {
            // Readings without a seq cannot be checked for gaps and are not counted in received.
            if (!event.seq)
                return;
            // A jump adds the number of skipped values. For example, last 41 followed by 45 adds
            // 45 − 41 − 1 = 3.
            if (last && *event.seq != *last + 1)
                missed += *event.seq - *last - 1;
            if (!first)
                first = event.seq;
            last = event.seq;
            ++received;
        });
        // The clock starts before liveStart, so its round trip and the gauge's first reading are
        // inside the timed span.
        const auto start = SteadyClock::now();
        spinUntil([done = runFlagged(rig.client->liveStart())] { return *done; });
        const bool complete = spinUntil([&] { return received >= kReadings; }, 20000);
        const double seconds = microsecondsSince(start) / 1e6;
        // The time is taken before liveStop, so stopping is not counted. Readings arriving after
        // remove() reach no handler from this iteration.
        spinUntil([done = runFlagged(rig.client->liveStop())] { return *done; });
        remove();
        if (!complete) {
            state.SkipWithError("the readings stopped coming");
            break;
        }
        state.SetIterationTime(seconds);
        // Because start-up is inside the span, the rate comes out a little under the configured
        // rate. For example, 3000 readings in 3.05 s give about 984 per second.
        rates.push_back(received / seconds);
    }
    state.counters["readings_per_s_median"] = median(rates);
    // This is a total over all iterations rather than a median.
    state.counters["missed_seq"] = double(missed);
}

// Reads a 1 MB points file from the gauge's storage with maxchunk 4096.
void BM_ReadFile1MB(benchmark::State &state)
{
    // root is declared before rig, so the storage directory outlives the gauge using it and is
    // deleted when the function returns.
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
    // The coroutine takes project by reference and keeps the first non-empty name that prjList
    // reports. The outer spin waits for it.
    spinUntil([&, done = runFlagged([](V2ClientPtr client, QString &project) -> QCoro::Task<> {
                   for (const ProjectRow &row : co_await client->prjList()) {
                       if (!row.name.isEmpty() && project.isEmpty())
                           project = row.name;
                   }
               }(rig.client, project))] { return *done; });
    // The project's folder is found on disk by name under the storage root, and the test file is
    // written straight into it rather than through the gauge.
    const QStringList folders = QDir(root.path()).entryList({project}, QDir::Dirs);
    QFile file(root.path() + u'/' + folders.value(0) + QStringLiteral("/BENCH.csv"));
    // A missing project, folder or unwritable file skips the benchmark before any timing starts.
    if (project.isEmpty() || folders.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no project to put the file in");
        return;
    }
    // The file is written once, and every iteration reads the same 1 MiB of 'x'.
    file.write(QByteArray(kFileSize, 'x'));
    file.close();

    std::vector<double> samples;
    for (auto _ : state) {
        qint64 size = 0;
        const auto start = SteadyClock::now();
        // The whole file is read through the client on each iteration. With maxChunk 4096, 1048576
        // bytes make 256 chunks.
        spinUntil(
            [&, done = runFlagged([](V2ClientPtr client, QString project, qint64 &size) -> QCoro::Task<> {
                 size = (co_await client->readFile(project, QStringLiteral("metr"), QStringLiteral("BENCH.csv"))).size();
             }(rig.client, project, size))] { return *done; },
            60000);
        const double seconds = microsecondsSince(start) / 1e6;
        // Only the length of what arrived is checked, not its content.
        if (size != kFileSize) {
            state.SkipWithError("the file did not arrive whole");
            break;
        }
        state.SetIterationTime(seconds);
        // Samples are kept in milliseconds to feed median_ms.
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
    // Each event message's "data" bytes are added to received. This is the only count of what
    // reaches the program.
    EventChannel channel([&](const QVariant &message) {
        received += message.toMap().value(QStringLiteral("data")).toByteArray().size();
    });
    SerialState serialState;
    HostCommands commands;
    installSerialCommands(commands, serialState);
    // The port is opened through the serial_open command itself, with the channel's id as the
    // event target, so no transport or client sits between the port and the count.
    const auto opened = runFlagged(commands.invoke(QStringLiteral("serial_open"),
                                                   {{"path", pty.path()}, {"baudRate", 115200}, {"onEvent", channel.id()}}));
    spinUntil([&] { return *opened; });
    const QByteArray block(kFileSize, 'x');
    std::vector<double> samples;
    for (auto _ : state) {
        received = 0;
        const auto start = SteadyClock::now();
        // The device writes from its own thread, leaving this thread free to spin while the data
        // arrives.
        std::thread device([&] { pty.write(block); });
        // The thread is joined before the clock is read, so the time covers both the delivery and
        // the finished write.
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

// The image and options are taken by value, so the coroutine owns them across suspensions.
// accepted is set only if firmwareUpload returns normally, because an exception skips that line.
QCoro::Task<> upload(V2ClientPtr client, QByteArray image, FirmwareUploadOptions options, bool &accepted)
{
    co_await client->firmwareUpload(std::move(image), std::move(options));
    accepted = true;
}

// The data phase (fwud_prog to the last chunk) of a 512 KiB image through the
// client; erase and the final check are the gauge's own time and left out.
void BM_FirmwareUpload512K(benchmark::State &state)
{
    Rig rig(SimOptions{});
    if (!rig.client) {
        state.SkipWithError("the virtual gauge did not connect");
        return;
    }
    const QByteArray image = firmwareData();
    std::vector<double> samples;
    for (auto _ : state) {
        SteadyClock::time_point dataStart;
        SteadyClock::time_point dataEnd;
        FirmwareUploadOptions options;
        // Only the "prepare" and "finish" phases are used, and the counts are ignored. The span
        // between those two callbacks is the measured time.
        options.onProgress = [&](const QString &phase, qint64, qint64) {
            if (phase == u"prepare")
                dataStart = SteadyClock::now();
            else if (phase == u"finish")
                dataEnd = SteadyClock::now();
        };
        bool accepted = false;
        // options is copied into upload, but its callback still refers to this iteration's
        // dataStart and dataEnd by reference.
        spinUntil([done = runFlagged(upload(rig.client, image, options, accepted))] { return *done; }, 120000);
        if (!accepted) {
            state.SkipWithError("the gauge did not accept the image");
            break;
        }
        const double seconds = std::chrono::duration<double>(dataEnd - dataStart).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(samples);
    // The median in ms is turned into µs per chunk. For example, a 1024 ms median gives 1024000 /
    // 2048 = 500 µs.
    state.counters["per_chunk_us"] = median(samples) * 1000 / double(kImageSize / kChunk);
    state.SetBytesProcessed(state.iterations() * kImageSize);
}

// The same fwud_data requests written straight to the transport, each awaited
// by watching for its answer line: the link's own cost per chunk.
void BM_BareChunkRequests512K(benchmark::State &state)
{
    Rig rig(SimOptions{});
    if (!rig.client) {
        state.SkipWithError("the virtual gauge did not connect");
        return;
    }
    QByteArray received;
    // Every byte the transport receives is appended, whoever it was meant for.
    const Remover stopWatching = rig.transport->onData([&](const QByteArray &bytes) { received += bytes; });
    int id = 0;
    // Each call takes the next id, resets received to a lone newline, writes "<id> <bytes>" and
    // waits for "\n<id> OK". Seeding the newline lets the first answer line match and stops 60001
    // from matching inside "160001 OK".
    const auto request = [&](const QByteArray &bytes) {
        const QByteArray ok = '\n' + QByteArray::number(++id) + " OK";
        received = "\n";
        const auto written = runFlagged(rig.transport->write(QByteArray::number(id) + ' ' + bytes));
        return spinUntil([&] { return *written && received.contains(ok); });
    };
    const QByteArray image = firmwareData();
    std::vector<double> samples;
    for (auto _ : state) {
        // Because request pre-increments, the first id used in each iteration is 60001.
        id = 60000; // far from the client's ids; it drops answers it did not ask for
        // Erase and prog happen before the clock starts, so only the data requests are timed.
        if (!request("fwud_erase\n") || !request("fwud_prog size=" + QByteArray::number(kImageSize) + '\n')) {
            state.SkipWithError("the gauge did not prepare");
            break;
        }
        const auto start = SteadyClock::now();
        bool answered = true;
        // The loop sends 2048 chunks and stops at the first one left unanswered.
        for (qint64 offset = 0; answered && offset < kImageSize; offset += kChunk) {
            const QByteArray chunk = image.mid(offset, kChunk);
            // Each chunk is sent as a header line "fwud_data <size> <crc>" followed by the raw
            // chunk bytes, with no newline after them.
            answered = request("fwud_data " + QByteArray::number(chunk.size()) + ' ' + v2CrcText(Crc32::of(chunk)) + '\n' + chunk);
        }
        const double seconds = microsecondsSince(start) / 1e6;
        // fwud_abort is sent whether or not every chunk was answered, and its own answer is not
        // checked.
        request("fwud_abort\n");
        if (!answered) {
            state.SkipWithError("a chunk went unanswered");
            break;
        }
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    stopWatching();
    state.counters["median_ms"] = median(samples);
    // This uses the same formula as BM_FirmwareUpload512K, so the two per_chunk_us values compare
    // directly.
    state.counters["per_chunk_us"] = median(samples) * 1000 / double(kImageSize / kChunk);
}

// 512 KiB written by the program to the port and read on the device side.
void BM_RawWrite512K(benchmark::State &state)
{
    PseudoTerminal pty;
    SerialState serialState;
    HostCommands commands;
    installSerialCommands(commands, serialState);
    PortRecord record;
    record.path = pty.path();
    // Only the host commands and a transport are involved, with no gauge. The device side is the
    // pty read in the thread below.
    const auto transport = std::make_shared<HostSerialTransport>(commands, record);
    const auto opened = runFlagged(transport->open());
    spinUntil([&] { return *opened; });
    const QByteArray block = firmwareData();
    std::vector<double> samples;
    for (auto _ : state) {
        std::atomic<qint64> arrived = 0;
        const auto start = SteadyClock::now();
        // The reader starts before the write so the bytes drain as they come. Its result is
        // compared with kImageSize only after the join.
        std::thread device([&] { arrived = pty.read(kImageSize).size(); });
        const auto written = runFlagged(transport->write(block));
        // The spin waits for the write's completion, and the join then waits for the reader.
        spinUntil([&] { return *written; }, 60000);
        device.join();
        const double seconds = microsecondsSince(start) / 1e6;
        if (arrived < kImageSize) {
            state.SkipWithError("the bytes did not arrive");
            break;
        }
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
    }
    // The transport is closed once, after all iterations.
    spinUntil([done = runFlagged(transport->close())] { return *done; });
    state.counters["median_ms"] = median(samples);
    state.SetBytesProcessed(state.iterations() * kImageSize);
}

} // namespace

// Fixed, small iteration counts, since one live iteration alone takes about three seconds.
BENCHMARK(BM_Live1000PerSecond)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_ReadFile1MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_RawCopy1MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_FirmwareUpload512K)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_BareChunkRequests512K)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_RawWrite512K)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
