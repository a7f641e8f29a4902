// SPDX-License-Identifier: MIT
// The program's device link against the virtual gauge: over a real
// pseudo-terminal through the host's serial commands (real time, the gauge
// answers at once), and in-process where the test drives the long waits in
// virtual time.
#include "awaittask.h"
#include "clock.h"
#include "hostcommands.h"
#include "hostserialtransport.h"
#include "linkerrors.h"
#include "loopbacktransport.h"
#include "protocoldetection.h"
#include "ptyserver.h"
#include "serialcommands.h"
#include "serialstate.h"
#include "v2client.h"
#include "virtualclock.h"
#include "virtualgauge.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Registration lets the firmware kind be stored as a QTest data column.
Q_DECLARE_METATYPE(SimOptions::Firmware)

namespace {

// A virtual gauge on a pseudo-terminal and the host's serial commands to reach it.
struct PtyRig
{
    // Members are built in declaration order, so the gauge exists before the server takes it. The
    // serial commands are installed once every member is constructed.
    explicit PtyRig(const SimOptions &options)
        : gauge(Clock::system(), options)
        , server(gauge)
    {
        installSerialCommands(commands, serial);
    }

    TransportPtr transport()
    {
        // Each call builds a new transport to the pseudo-terminal's current path, so a reconnect
        // uses a fresh port.
        PortRecord record;
        record.path = server.path();
        return std::make_shared<HostSerialTransport>(commands, record);
    }

    // detection runs in real time, and awaitTask blocks until it finishes or throws.
    DeviceClientPtr connect() { return awaitTask(detectProtocol(transport(), Clock::system())); }

    V2ClientPtr connectV2()
    {
        auto v2 = std::dynamic_pointer_cast<V2Client>(connect());
        // Anything other than a V2 client ends the whole test run through qFatal.
        if (!v2)
            qFatal("the virtual gauge did not answer in protocol v2");
        return v2;
    }

    VirtualGauge gauge;
    PtyServer server;
    SerialState serial;
    HostCommands commands;
};

SimOptions optionsFor(SimOptions::Firmware firmware)
{
    SimOptions options;
    options.firmware = firmware;
    return options;
}

// The stored file with this name in the project's folder on the gauge's disk.
QByteArray storedFile(const QString &root, const QString &project, const QString &name)
{
    // Searches the project folder and its subfolders with the name as a filter and returns the
    // first file found. It returns an empty array when there is no match or the file cannot be
    // opened.
    QDirIterator files(root + u'/' + project, {name}, QDir::Files, QDirIterator::Subdirectories);
    if (!files.hasNext())
        return {};
    QFile file(files.next());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records what the program writes on a transport.
class RecordingTransport : public Transport
{
public:
    explicit RecordingTransport(TransportPtr inner)
        : m_inner(std::move(inner))
    {
        // Data and close events from the inner transport are passed on through this transport's
        // own notifiers. The destructor removes both subscriptions, so the inner transport cannot
        // call into a destroyed object.
        m_removeData = m_inner->onData([this](const QByteArray &bytes) { m_data.notify(bytes); });
        m_removeClose = m_inner->onClose([this](const CloseReason &reason) { m_closed.notify(reason); });
    }
    ~RecordingTransport() override
    {
        m_removeData();
        m_removeClose();
    }

    TransportKind kind() const override { return m_inner->kind(); }
    QString label() const override { return m_inner->label(); }
    QCoro::Task<> open() override { return m_inner->open(); }
    QCoro::Task<> close() override { return m_inner->close(); }
    QCoro::Task<> write(QByteArray bytes) override
    {
        // The bytes are recorded before they are moved to the inner transport.
        written.append(bytes);
        return m_inner->write(std::move(bytes));
    }

    QList<QByteArray> written;

private:
    TransportPtr m_inner;
    Remover m_removeData;
    Remover m_removeClose;
};

} // namespace

class TestVgsimLink : public QObject
{
    Q_OBJECT

private slots:
    void identifiesEachMode_data();
    void identifiesEachMode();
    void liveReadingsArriveInSequence();
    void readsAStoredFileThroughACorruptedChunk();
    void waitsForABusyGauge();
    void cablePulledMidRequest();
    void reconnectsToTheSameGaugeState();
    void keepAliveWhileTheDriveIsOff();
    void linkFollowsTheGaugeAcrossARestart();
};

void TestVgsimLink::identifiesEachMode_data()
{
    QTest::addColumn<SimOptions::Firmware>("firmware");
    QTest::addColumn<QString>("bootVersion");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("device");

    QTest::newRow("protocol v2") << SimOptions::Firmware::V2 << "" << 2 << "app" << "VG-100";
    QTest::newRow("command line only") << SimOptions::Firmware::CommandLineOnly << "" << 1 << "app" << "VG-100";
    // Only bootloaders from 2.4 on tell their model.
    QTest::newRow("bootloader 2.2") << SimOptions::Firmware::Bootloader << "2.2" << 1 << "bootloader" << "";
    QTest::newRow("bootloader 2.4") << SimOptions::Firmware::Bootloader << "2.4" << 1 << "bootloader" << "VG-100";
}

void TestVgsimLink::identifiesEachMode()
{
    QFETCH(SimOptions::Firmware, firmware);
    QFETCH(QString, bootVersion);
    QFETCH(int, protocol);
    QFETCH(QString, mode);
    QFETCH(QString, device);

    SimOptions options = optionsFor(firmware);
    options.bootVersion = bootVersion;
    PtyRig rig(options);

    const DeviceClientPtr client = rig.connect();
    const DeviceIdentity identity = client->identity();
    QCOMPARE(identity.protocol, protocol);
    QCOMPARE(identity.mode, mode);
    QCOMPARE(identity.device, device);
    // Only app mode reports a serial id and firmware version; a bootloader is checked by its boot
    // version instead.
    if (mode == QLatin1String("app")) {
        QCOMPARE(identity.serialId, options.serialId);
        QCOMPARE(identity.fwVersion, rig.gauge.firmwareVersion());
    } else {
        QCOMPARE(identity.bootVersion, bootVersion);
    }
    awaitTask(client->disconnect());
    // An orderly disconnect leaves a v2 gauge on its command line again.
    QTRY_VERIFY(rig.gauge.mode() != VirtualGauge::Mode::ProtocolV2);
}

void TestVgsimLink::liveReadingsArriveInSequence()
{
    SimOptions options;
    options.liveRate = 200;
    PtyRig rig(options);
    const V2ClientPtr v2 = rig.connectV2();
    QList<qint64> sequence;
    const Remover remove = v2->onLive([&](const LiveEvent &event) {
        // Events without a sequence number are skipped.
        if (event.seq)
            sequence.append(*event.seq);
    });

    awaitTask(v2->liveStart());
    // The test waits up to 10 s for 100 readings, then requires each number to be one more than
    // the last, which means no gaps or repeats.
    QTRY_VERIFY_WITH_TIMEOUT(sequence.size() >= 100, 10000);
    awaitTask(v2->liveStop());
    for (qsizetype i = 1; i < sequence.size(); ++i)
        QCOMPARE(sequence[i], sequence[i - 1] + 1);
    remove();
    awaitTask(v2->disconnect());
}

void TestVgsimLink::readsAStoredFileThroughACorruptedChunk()
{
    SimOptions options;
    // The second block is sent corrupted, so the client has to recover it for the file to match.
    options.corruptBlock = 2;
    PtyRig rig(options);
    const V2ClientPtr v2 = rig.connectV2();

    const QList<ProjectRow> projects = awaitTask(v2->prjList());
    QVERIFY(!projects.isEmpty());
    std::optional<MetrFileRow> chosen;
    QString project;
    for (const ProjectRow &row : projects) {
        for (const MetrFileRow &file : awaitTask(v2->metrList(row.name))) {
            // The first points file between 1000 and 100000 bytes is chosen, so the file spans
            // several chunks.
            if (file.size > 1000 && file.size < 100000 && !chosen) {
                chosen = file;
                project = row.name;
            }
        }
    }
    QVERIFY2(chosen, "the sample data has a points file of a few kilobytes");

    QList<qint64> offsets;
    const QByteArray bytes = awaitTask(
        v2->readFile(project, QStringLiteral("metr"), chosen->name, [&](qint64 offset, qint64) { offsets.append(offset); }));

    // The file read through the link must equal the stored copy byte for byte. Progress first
    // reports the end of the first chunk, so its offset equals maxChunk.
    QCOMPARE(bytes, storedFile(rig.gauge.storageRoot(), project, chosen->name));
    QCOMPARE(offsets.first(), qint64(options.maxChunk));
    awaitTask(v2->disconnect());
}

void TestVgsimLink::waitsForABusyGauge()
{
    SimOptions options;
    options.busyProbes = 2;
    PtyRig rig(options);
    QElapsedTimer timer;
    timer.start();

    const DeviceClientPtr client = rig.connect();

    QCOMPARE(client->protocol(), 2);
    // Two busy answers are each followed by a 1000 ms pause before the client probes again, so
    // detection takes at least 2000 ms.
    QVERIFY(timer.elapsed() >= 2000); // a pause of 1000 ms after each busy answer
    awaitTask(client->disconnect());
}

void TestVgsimLink::cablePulledMidRequest()
{
    SimOptions options;
    options.dropAfterRequests = 1; // info answered, the next request cut off
    PtyRig rig(options);
    const V2ClientPtr v2 = rig.connectV2();
    CloseReason lost;
    const Remover remove = v2->onDisconnect([&](const CloseReason &reason) { lost = reason; });

    try {
        awaitTask(v2->speedList());
        QFAIL("the request survived a pulled cable");
    } catch (const DisconnectedError &error) {
        // The same cause text reaches both the failed request and the disconnect listener.
        QCOMPARE(error.cause(), std::optional<QString>(QStringLiteral("Пристрій відключено")));
    }
    QVERIFY(!v2->isConnected());
    QCOMPARE(lost, CloseReason(QStringLiteral("Пристрій відключено")));
    remove();
}

void TestVgsimLink::reconnectsToTheSameGaugeState()
{
    SimOptions options;
    options.dropAfterRequests = 2; // info and speed_set answered
    PtyRig rig(options);
    V2ClientPtr v2 = rig.connectV2();
    const SpeedValue set = awaitTask(v2->speedSet(4321));
    QCOMPARE(set.v, 4321);
    // The second request is answered, and the third, speedGet, is cut off, which closes the link.
    QVERIFY_THROWS_EXCEPTION(DisconnectedError, awaitTask(v2->speedGet()));

    // The gauge is plugged in again (a fresh port, perhaps under the same name); it kept its velocity.
    v2 = rig.connectV2();
    QCOMPARE(awaitTask(v2->speedGet()).v, 4321);
    awaitTask(v2->disconnect());
}

void TestVgsimLink::keepAliveWhileTheDriveIsOff()
{
    VirtualClock clock;
    auto gauge = std::make_shared<VirtualGauge>(clock, SimOptions());
    auto transport = std::make_shared<RecordingTransport>(std::make_shared<LoopbackTransport>(gauge, QStringLiteral("demo")));
    // The gauge runs in-process on virtual time, and clock.run drives each task to completion
    // without real waiting.
    const auto v2 = std::dynamic_pointer_cast<V2Client>(clock.run(detectProtocol(transport, clock)));
    QVERIFY(v2);

    // msc(false) switches the drive off and reports false. Writes made so far are cleared, so only
    // the keep-alives are counted.
    QCOMPARE(clock.run(v2->msc(false)), false);
    const qint64 switchedOff = clock.now();
    transport->written.clear();
    clock.advance(61000);

    // Every 15 s of silence the client asks for the drive state, on a 5 s tick.
    QList<QByteArray> keepAlives = transport->written;
    // Within 61 s of silence the 5 s tick finds 15 s elapsed four times, at 15, 30, 45 and 60 s.
    QCOMPARE(keepAlives.size(), 4);
    for (const QByteArray &line : keepAlives)
        QVERIFY2(line.endsWith(" msc\n"), line.constData());
    QVERIFY(clock.now() - switchedOff >= 60000);
    clock.run(v2->disconnect());
}

// The link is gone while the gauge restarts and then names its new path, as a
// /dev/serial/by-id/ link does; a file of someone else's there is never replaced.
void TestVgsimLink::linkFollowsTheGaugeAcrossARestart()
{
    const QTemporaryDir dir;
    SimOptions options;
    options.link = dir.filePath(QStringLiteral("gauge"));
    {
        PtyRig rig(options);
        const QString before = rig.server.path();
        // The link points at the current pseudo-terminal.
        QCOMPARE(QFileInfo(options.link).symLinkTarget(), before);
        const V2ClientPtr v2 = rig.connectV2();
        awaitTask(v2->reboot());
        // The link first disappears during the restart, then returns within 10 s pointing to a new
        // pseudo-terminal path.
        QTRY_VERIFY(!QFileInfo(options.link).isSymLink());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(options.link).isSymLink(), 10000);
        QCOMPARE(QFileInfo(options.link).symLinkTarget(), rig.server.path());
        QVERIFY(rig.server.path() != before);
    }
    // Destroying the rig removes the link it created.
    QVERIFY(!QFileInfo(options.link).isSymLink());

    QFile taken(options.link);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    VirtualGauge gauge(Clock::system(), options);
    // With an ordinary file already at the link path, building the server throws, and the file is
    // left in place.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PtyServer{gauge});
    QVERIFY(QFileInfo(options.link).isFile());
}

QTEST_GUILESS_MAIN(TestVgsimLink)
#include "tst_vgsimlink.moc"
