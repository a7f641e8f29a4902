// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "crc32.h"
#include "firmwareerror.h"
#include "linkerrors.h"
#include "scriptedtransport.h"
#include "v2client.h"
#include "virtualclock.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lets these types be QTest data columns.
Q_DECLARE_METATYPE(TransportKind)
Q_DECLARE_METATYPE(V2Client::Base)
Q_DECLARE_METATYPE(LiveEvent)

namespace {

// One request as the gauge receives it.
struct Request
{
    // The number in front of the request, which every answer must repeat.
    int id = 0;
    QByteArray command;
    // The tokens after the command, as the tokenizer split them.
    QList<QByteArray> args;
    // Bytes that came after the first LF in the same write, such as a firmware chunk.
    QByteArray payload;
    QByteArray line; // as written, without the id
};

// Builds "<id> OK", followed by the fields when there are any, and an LF.
QByteArray ok(int id, const QByteArray &fields = {})
{
    return QByteArray::number(id) + " OK" + (fields.isEmpty() ? "" : " " + fields) + '\n';
}

// A binary block: a header with the id, the length and the CRC text of the data, then the raw data
// right after the LF; the tests follow it with an OK for the same id.
QByteArray bin(int id, const QByteArray &data)
{
    return QByteArray::number(id) + " BIN " + QByteArray::number(data.size()) + ' ' + v2CrcText(Crc32::of(data)) + '\n'
        + data;
}

// What QML reads from the record.
QVariant gadgetProperty(const DeviceInfo &info, const char *name)
{
    // Reads the field through the meta-object, the way a property is read by name, so an absent
    // optional comes back as an invalid QVariant.
    const QMetaObject &meta = DeviceInfo::staticMetaObject;
    return meta.property(meta.indexOfProperty(name)).readOnGadget(&info);
}

// Runs the function and returns the error of type E it throws; without one, qFatal ends the test
// binary.
template<typename E>
E errorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const E &error) {
        return error;
    }
    qFatal("the expected error was not raised");
}

} // namespace

// A gauge played by the test on a scripted transport: every request is recorded
// and answered by the handler for its command, or with a bare OK.
class Gauge
{
public:
    using Handler = std::function<QByteArray(const Request &)>;

    explicit Gauge(ScriptedTransport &transport)
        : m_transport(transport)
    {
        // Every write from the client is handled as one request; the gauge holds the transport by
        // reference, so the transport must outlive it.
        transport.onWrite = [this](const QByteArray &bytes) { receive(bytes); };
    }

    // A later handler for the same command replaces the earlier one.
    void answer(const QByteArray &command, Handler handler) { m_handlers.insert(command, std::move(handler)); }
    void answer(const QByteArray &command, const QByteArray &fields)
    {
        answer(command, [fields](const Request &r) { return ok(r.id, fields); });
    }
    // An empty answer means nothing is sent back, so the client waits until its time limit.
    void silent(const QByteArray &command)
    {
        answer(command, [](const Request &) { return QByteArray(); });
    }

    QList<Request> requests;
    // Clock time of each request, or 0 while no clock has been set.
    QList<qint64> times; // when each request was written
    QByteArrayList lines() const
    {
        QByteArrayList lines;
        for (const Request &r : requests)
            lines.append(r.line);
        return lines;
    }

    // Set by the test after construction, since the gauge does not own a clock.
    Clock *clock = nullptr;

private:
    // Takes the text up to the first LF as the request line: token 0 is the id, token 1 the
    // command and the rest are arguments; the id is cut off the stored line at the first space,
    // and a command without a handler gets a bare OK.
    void receive(const QByteArray &bytes)
    {
        const qsizetype lineFeed = bytes.indexOf('\n');
        const auto tokens = tokenizeV2Line(QByteArrayView(bytes).first(lineFeed));
        const QByteArray line = bytes.left(lineFeed);
        Request request{tokens->at(0).toInt(), tokens->at(1), tokens->mid(2), bytes.mid(lineFeed + 1),
                        line.mid(line.indexOf(' ') + 1)};
        requests.append(request);
        times.append(clock ? clock->now() : 0);
        const Handler handler = m_handlers.value(request.command);
        const QByteArray reply = handler ? handler(request) : ok(request.id);
        // An empty reply writes nothing at all to the transport.
        if (!reply.isEmpty())
            m_transport.reply(reply);
    }

    ScriptedTransport &m_transport;
    QHash<QByteArray, Handler> m_handlers;
};

class TestV2Client : public QObject
{
    Q_OBJECT

private:
    // One virtual clock serves every test function of this class.
    VirtualClock m_clock;
    std::shared_ptr<ScriptedTransport> m_transport;
    std::unique_ptr<Gauge> m_gauge;
    V2ClientPtr m_client;

    // Opens the transport first, then installs the gauge and lets the client's init ask for info,
    // so "info" is the first request recorded in every test; the default info carries a maxchunk
    // of 256.
    void connectOver(TransportKind kind, const QByteArray &info = "device=VG-10 sn=12345 fw=1.4 maxchunk=256")
    {
        m_transport = std::make_shared<ScriptedTransport>(kind);
        awaitTask(m_transport->open());
        m_gauge = std::make_unique<Gauge>(*m_transport);
        m_gauge->clock = &m_clock;
        m_gauge->answer("info", info);
        m_client = std::make_shared<V2Client>(m_transport, m_clock);
        m_clock.run(m_client->init());
    }

    // A points file served in chunks of whatever length is asked for.
    void serveFile(const QByteArray &file, bool sendEof)
    {
        // The offset is argument 2 and the length argument 3; every reply states the full size,
        // and eof=1 is added only to the chunk that reaches the end, and only when sendEof is set.
        m_gauge->answer("metr_read", [file, sendEof](const Request &r) {
            const qint64 offset = r.args.at(2).toLongLong();
            const QByteArray chunk = file.mid(offset, r.args.at(3).toLongLong());
            const bool eof = sendEof && offset + chunk.size() >= file.size();
            return bin(r.id, chunk) + ok(r.id, "size=" + QByteArray::number(file.size()) + (eof ? " eof=1" : ""));
        });
    }

private slots:
    void cleanup()
    {
        // Ends the client before the next test function, which reuses the same clock.
        if (m_client)
            m_clock.run(m_client->disconnect(false));
        m_client.reset();
    }

    void infoFillsDeviceInfoAndIdentity()
    {
        // The empty entry in caps is dropped, and the serial number keeps its leading zero because
        // it stays text.
        connectOver(TransportKind::Usb,
                    "device=VG-10 sn=01234 fw=1.4.2 hw=2.1 boot=2.4 cli=1.2 proto=2 caps=prj,metr,,scan maxchunk=512 "
                    "fs_total=1000 fs_free=400 msc=1 bat=87 bat_mv=3900 lang=uk");
        const DeviceInfo &info = m_client->info();
        QCOMPARE(info.caps, (QSet<QString>{"prj", "metr", "scan"}));
        QVERIFY(m_client->has(u"metr"_s) && !m_client->has(u"cfg"_s));
        QCOMPARE(info.maxchunk, 512);
        QCOMPARE(info.fsTotal, std::optional<qint64>(1000));
        QCOMPARE(info.batMv, std::optional<int>(3900));
        QVERIFY(info.msc);
        // The hardware version is also readable as a meta-object property.
        QCOMPARE(gadgetProperty(info, "hw").toString(), u"2.1"_s);

        DeviceIdentity expected;
        expected.mode = u"app"_s;
        expected.protocol = 2;
        expected.cliVersion = u"1.2"_s;
        expected.bootVersion = u"2.4"_s;
        expected.device = u"VG-10"_s;
        expected.hwVersion = u"2.1"_s;
        expected.serialId = u"01234"_s;
        expected.fwVersion = u"1.4.2"_s;
        // The identity is built from the same info answer: mode "app", protocol 2, and the
        // versions and serial number taken from their fields.
        QCOMPARE(m_client->identity(), expected);
    }

    void deviceInfoDefaults_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::newRow("nothing sent") << QByteArray();
        QTest::newRow("empty values") << "hw= boot= caps= maxchunk= fs_total= bat= lang= msc="_ba;
        // 0 for maxchunk falls back to 256 like a missing value, a non-number leaves fs_free
        // empty, and msc=yes does not turn msc on.
        QTest::newRow("unusable values") << "maxchunk=0 fs_free=lots msc=yes"_ba;
    }

    void deviceInfoDefaults()
    {
        QFETCH(QByteArray, fields);
        const DeviceInfo info = DeviceInfo::fromFields(parseV2Line("1 OK " + fields).fields);
        QCOMPARE(info.device, QString());
        QCOMPARE(info.hw, std::nullopt);
        QCOMPARE(info.boot, std::nullopt);
        QVERIFY(info.caps.isEmpty());
        QCOMPARE(info.maxchunk, 256);
        QCOMPARE(info.fsTotal, std::nullopt);
        QCOMPARE(info.fsFree, std::nullopt);
        QVERIFY(!info.msc);
        QCOMPARE(info.bat, std::nullopt);
        QCOMPARE(info.lang, std::nullopt);
        // With no battery field the property is invalid, not 0.
        QVERIFY(!gadgetProperty(info, "bat").isValid());
    }

    void timeLimits_data()
    {
        QTest::addColumn<TransportKind>("kind");
        QTest::addColumn<V2Client::Base>("base");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("expected");
        using B = V2Client::Base;
        QTest::newRow("chunk over USB") << TransportKind::Usb << B::Normal << qint64(256) << qint64(2128);
        QTest::newRow("chunk over BLE") << TransportKind::Ble << B::Normal << qint64(256) << qint64(5256);
        // Going by the row names, a fraction of a millisecond is rounded up: a single byte yields
        // 2001 instead of the bare 2000.
        QTest::newRow("rounded up") << TransportKind::Usb << B::Normal << qint64(1) << qint64(2001);
        QTest::newRow("speed list over BLE") << TransportKind::Ble << B::List << qint64(5000) << qint64(18000);
        QTest::newRow("erase over USB") << TransportKind::Usb << B::Erase << qint64(0) << qint64(90000);
        QTest::newRow("memory erase over BLE") << TransportKind::Ble << B::MemErase << qint64(0) << qint64(123000);
    }

    void timeLimits()
    {
        QFETCH(TransportKind, kind);
        QFETCH(V2Client::Base, base);
        QFETCH(qint64, bytes);
        QFETCH(qint64, expected);
        QCOMPARE(V2Client::timeLimit(kind, base, bytes), expected);
    }

    // The limit that is computed is the one the request runs into.
    void chunkReadTimesOutAfterItsLimit_data()
    {
        QTest::addColumn<TransportKind>("kind");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("usb") << TransportKind::Usb << qint64(2128);
        QTest::newRow("ble") << TransportKind::Ble << qint64(5256);
    }

    void chunkReadTimesOutAfterItsLimit()
    {
        QFETCH(TransportKind, kind);
        QFETCH(qint64, limit);
        connectOver(kind);
        // metr_read never gets an answer, so the client runs into its limit.
        m_gauge->silent("metr_read");
        const qint64 started = m_clock.now();
        // The timeout names the command that went unanswered.
        const auto error = errorOf<TimeoutError>([&] { m_clock.run(m_client->readFile(u"P"_s, u"metr"_s, u"f"_s)); });
        QCOMPARE(error.command(), u"metr_read"_s);
        // The failure is handed over after the link has been quiet for 500 ms.
        QCOMPARE(m_clock.now() - started, limit + 500);
    }

    void readFileGoesInChunksOfMaxchunk_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("eof");
        QTest::addColumn<QList<qint64>>("offsets");
        // Reads at 0, 256 and 512; the third returns 88 bytes with eof=1, which ends the transfer.
        QTest::newRow("600 bytes with eof") << 600 << true << QList<qint64>{0, 256, 512};
        // Without eof, the read at 512 returns an empty chunk, and that ends the transfer.
        QTest::newRow("512 bytes without eof end at an empty read") << 512 << false << QList<qint64>{0, 256, 512};
        // An empty file is read once, at offset 0.
        QTest::newRow("empty file") << 0 << true << QList<qint64>{0};
    }

    void readFileGoesInChunksOfMaxchunk()
    {
        QFETCH(int, size);
        QFETCH(bool, eof);
        QFETCH(QList<qint64>, offsets);
        connectOver(TransportKind::Usb);
        QByteArray file(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            file[i] = char(i % 251);
        serveFile(file, eof);
        QList<qint64> progress;
        // The callback gets each new offset and the total that the gauge reported in size=.
        const QByteArray read = m_clock.run(m_client->readFile(u"Проект 1"_s, u"metr"_s, u"a.txt"_s, [&](qint64 offset, qint64 total) {
            QCOMPARE(total, qint64(size));
            progress.append(offset);
        }));
        QCOMPARE(read, file);
        QList<qint64> sentOffsets;
        for (const Request &r : std::as_const(m_gauge->requests)) {
            if (r.command == "metr_read") {
                // The project name with a space reaches the gauge as a single argument.
                QCOMPARE(r.args.at(0), "Проект 1"_ba);
                // The requested length is always maxchunk, even for the last chunk.
                QCOMPARE(r.args.at(3), "256"_ba);
                sentOffsets.append(r.args.at(2).toLongLong());
            }
        }
        QCOMPARE(sentOffsets, offsets);
        // The last progress step reports the whole file as read.
        QCOMPARE(progress.last(), qint64(size));
    }

    void scanReadNamesTheKind()
    {
        connectOver(TransportKind::Usb);
        // The kind "a" makes the client read with scan_read instead of metr_read.
        m_gauge->answer("scan_read", [](const Request &r) { return bin(r.id, "AS") + ok(r.id, "eof=1"); });
        QCOMPARE(m_clock.run(m_client->readFile(u"P"_s, u"a"_s, u"s1"_s)), "AS"_ba);
        // scan_read carries the kind as its second argument; metr_read has none, as the lines in
        // readFileRetriesACorruptedChunk show.
        QCOMPARE(m_gauge->lines().last(), "scan_read P a s1 0 256"_ba);
    }

    void readFileRetriesACorruptedChunk_data()
    {
        QTest::addColumn<int>("badCopies");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("second copy good") << 1 << true;
        QTest::newRow("third copy good") << 2 << true;
        QTest::newRow("three bad copies") << 3 << false;
    }

    void readFileRetriesACorruptedChunk()
    {
        QFETCH(int, badCopies);
        QFETCH(bool, succeeds);
        connectOver(TransportKind::Usb);
        int sent = 0;
        m_gauge->answer("metr_read", [&](const Request &r) {
            QByteArray block = bin(r.id, "hello");
            // The last data byte is overwritten, so the data no longer matches the CRC in the
            // header.
            if (sent++ < badCopies)
                block[block.size() - 1] = 'X';
            return block + ok(r.id, "eof=1");
        });
        if (succeeds) {
            QCOMPARE(m_clock.run(m_client->readFile(u"P"_s, u"metr"_s, u"f"_s)), "hello"_ba);
        } else {
            const auto error = errorOf<BinCrcError>([&] { m_clock.run(m_client->readFile(u"P"_s, u"metr"_s, u"f"_s)); });
            QCOMPARE(error.message(), u"metr_read: CRC mismatch"_s);
        }
        // At most three copies are asked for: one more than the bad ones, capped at three, after
        // which BinCrcError ends the read.
        QCOMPARE(sent, std::min(badCopies + 1, 3));
        // Each retry asks again for the same chunk at offset 0, with no other request in between.
        for (const QByteArray &line : m_gauge->lines().mid(1))
            QCOMPARE(line, "metr_read P f 0 256"_ba);
    }

    void events_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<LiveEvent>>("live");
        QTest::addColumn<QStringList>("others");
        LiveEvent value{LiveEvent::Kind::Value, 1234, LiveParams{5920, 3, 1}, 77};
        // An "m" line without fields still carries parameters, all at their defaults, and a value
        // of 0.
        LiveEvent bare{LiveEvent::Kind::Value, 0, LiveParams{}, std::nullopt};
        LiveEvent cfg{LiveEvent::Kind::Cfg, 0, LiveParams{6000, 2, 0}, std::nullopt};
        LiveEvent nc{LiveEvent::Kind::NoContact, 0, std::nullopt, std::nullopt};
        QTest::newRow("m") << "! m t=1234 v=5920 p=3 e=1 seq=77"_ba << QList<LiveEvent>{value} << QStringList();
        QTest::newRow("m without fields") << "! m"_ba << QList<LiveEvent>{bare} << QStringList();
        QTest::newRow("nc") << "! nc"_ba << QList<LiveEvent>{nc} << QStringList();
        QTest::newRow("cfg") << "! cfg v=6000 p=2 e=0"_ba << QList<LiveEvent>{cfg} << QStringList();
        QTest::newRow("sel") << "! sel prj=P1 metr=a.txt"_ba << QList<LiveEvent>() << QStringList{"sel P1 a.txt"};
        // Without op and kind, a store event reads as "add" and "metr".
        QTest::newRow("store defaults") << "! store prj=P1 name=x"_ba << QList<LiveEvent>()
                                        << QStringList{"store add metr P1 x"};
        QTest::newRow("store") << "! store op=del kind=a prj=P1 name=x"_ba << QList<LiveEvent>()
                               << QStringList{"store del a P1 x"};
        // The periph handler gets the raw fields; this line has two.
        QTest::newRow("periph") << "! periph port=probe chg=1"_ba << QList<LiveEvent>() << QStringList{"periph 2"};
        // An event name the client does not know reaches none of the handlers.
        QTest::newRow("unknown") << "! hello a=1"_ba << QList<LiveEvent>() << QStringList();
    }

    void events()
    {
        QFETCH(QByteArray, line);
        QFETCH(QList<LiveEvent>, live);
        QFETCH(QStringList, others);
        connectOver(TransportKind::Usb);
        QList<LiveEvent> gotLive;
        QStringList gotOthers;
        m_client->onLive([&](const LiveEvent &e) { gotLive.append(e); });
        m_client->onSelect([&](const SelectEvent &e) { gotOthers.append(u"sel %1 %2"_s.arg(e.project, e.metr)); });
        m_client->onStore([&](const StoreEvent &e) {
            gotOthers.append(u"store %1 %2 %3 %4"_s.arg(e.op, e.kind, e.project, e.name));
        });
        m_client->onPeriph([&](const V2Fields &f) { gotOthers.append(u"periph %1"_s.arg(f.size())); });
        // A line starting with "!" arrives without any request, and the client dispatches it by
        // its event name.
        m_transport->feed(line + '\n');
        QCOMPARE(gotLive, live);
        QCOMPARE(gotOthers, others);
    }

    void keepAliveOverBleWhenIdle()
    {
        connectOver(TransportKind::Ble);
        // 14999 ms after info, the idle Bluetooth link has not yet been sent a keep-alive.
        m_clock.advance(14999);
        QCOMPARE(m_gauge->lines(), QByteArrayList{"info"});
        m_clock.advance(35001);
        // By 50000 ms a bare "msc" has gone out at every 15000 ms of idle time: at 15000, 30000
        // and 45000.
        QCOMPARE(m_gauge->lines(), (QByteArrayList{"info", "msc", "msc", "msc"}));
        const qint64 t0 = m_gauge->times.first();
        QCOMPARE(m_gauge->times.mid(1), (QList<qint64>{t0 + 15000, t0 + 30000, t0 + 45000}));
        // A request of the client's own moves the next keep-alive.
        m_clock.run(m_client->refreshInfo()); // at t0 + 50000
        m_clock.advance(14999);
        // The refreshed info is the fifth request; 14999 ms after it, no keep-alive has followed
        // yet.
        QCOMPARE(m_gauge->lines().size(), 5);
        m_clock.advance(1);
        QCOMPARE(m_gauge->lines().last(), "msc"_ba);
        // The next keep-alive comes 15000 ms after the refreshInfo, not after the previous
        // keep-alive.
        QCOMPARE(m_gauge->times.last(), t0 + 65000);
    }

    void keepAliveOverUsbOnlyWhileDriveOff()
    {
        connectOver(TransportKind::Usb);
        m_clock.advance(60000);
        // Over USB, 60 s pass with no keep-alive while the client has not switched the drive off.
        QCOMPARE(m_gauge->lines(), QByteArrayList{"info"});

        // Answers msc=1 for "msc on" and msc=0 otherwise, which is what the client's msc()
        // returns.
        m_gauge->answer("msc", [](const Request &r) { return ok(r.id, r.args.value(0) == "on" ? "msc=1" : "msc=0"); });
        QVERIFY(!m_clock.run(m_client->msc(false)));
        m_clock.advance(20000);
        // Once "msc off" has been sent, a bare "msc" keep-alive follows within 20000 ms.
        QCOMPARE(m_gauge->lines(), (QByteArrayList{"info", "msc off", "msc"}));

        QVERIFY(m_clock.run(m_client->msc(true)));
        // The answer to "msc on" updates the stored info.
        QVERIFY(m_client->info().msc);
        m_clock.advance(60000);
        // After "msc on" only that request is added in 60 s, so the keep-alive has stopped.
        QCOMPARE(m_gauge->lines().size(), 4);
    }

    void disconnectRestores_data()
    {
        QTest::addColumn<TransportKind>("kind");
        QTest::addColumn<bool>("driveOff");
        QTest::addColumn<QByteArrayList>("restore");
        QTest::newRow("usb live") << TransportKind::Usb << false << QByteArrayList{"live off", "proto 1"};
        QTest::newRow("ble live") << TransportKind::Ble << false << QByteArrayList{"live off"};
        QTest::newRow("usb live, drive off")
            << TransportKind::Usb << true << QByteArrayList{"live off", "msc on", "proto 1"};
    }

    void disconnectRestores()
    {
        QFETCH(TransportKind, kind);
        QFETCH(bool, driveOff);
        QFETCH(QByteArrayList, restore);
        connectOver(kind);
        m_gauge->answer("live", "v=5920 p=1 e=0");
        // liveStart returns the parameters from the gauge's answer.
        QCOMPARE(m_clock.run(m_client->liveStart()), std::optional(LiveParams{5920, 1, 0}));
        QVERIFY(m_client->listening());
        if (driveOff)
            m_clock.run(m_client->msc(false));
        QList<CloseReason> notices;
        m_client->onDisconnect([&](const CloseReason &r) { notices.append(r); });
        // Counts the requests so far, so that only those sent by disconnect are compared.
        const qsizetype before = m_gauge->requests.size();

        m_clock.run(m_client->disconnect());
        // Live mode is switched off first, then the drive goes back on if the client switched it
        // off, and over USB "proto 1" comes last.
        QCOMPARE(m_gauge->lines().mid(before), restore);
        QVERIFY(!m_transport->isOpen());
        QVERIFY(!m_client->isConnected());
        QVERIFY(!m_client->listening());
        // An orderly close gives exactly one notice, with a default CloseReason.
        QCOMPARE(notices, QList<CloseReason>{CloseReason()});
        // No keep-alive after the end.
        m_clock.advance(60000);
        QCOMPARE(m_gauge->requests.size(), before + restore.size());
    }

    void disconnectGoesOnWhenRestoringFails()
    {
        connectOver(TransportKind::Usb);
        // The answer to "proto 1" never comes, so restoring runs into its time limit.
        m_gauge->silent("proto");
        // disconnect completes without throwing despite the timeout and still closes the
        // transport.
        m_clock.run(m_client->disconnect());
        QVERIFY(!m_transport->isOpen());
    }

    void lossNotifiesTheErrorAndFailsThePendingRequest()
    {
        connectOver(TransportKind::Ble);
        m_gauge->answer("prj_list", [this](const Request &) {
            // The link drops while prj_list is pending, and no answer is sent.
            m_transport->drop(u"Зв'язок Bluetooth розірвано"_s);
            return QByteArray();
        });
        QList<CloseReason> notices;
        m_client->onDisconnect([&](const CloseReason &r) { notices.append(r); });
        const auto error = errorOf<DisconnectedError>([&] { m_clock.run(m_client->prjList()); });
        // The pending request fails with DisconnectedError carrying the transport's text as its
        // cause.
        QCOMPARE(error.cause(), std::optional<QString>(u"Зв'язок Bluetooth розірвано"_s));
        QCOMPARE(notices, QList<CloseReason>{u"Зв'язок Bluetooth розірвано"_s});
        // Requests after the loss fail at once with DisconnectedError.
        errorOf<DisconnectedError>([&] { m_clock.run(m_client->datetime()); });
        m_clock.run(m_client->disconnect());
        // disconnect after the loss adds no second notice.
        QCOMPARE(notices.size(), 1);
    }

    void rebootCountsSilenceAndLossAsSuccess_data()
    {
        QTest::addColumn<QByteArray>("behaviour");
        QTest::newRow("silent") << "silent"_ba;
        QTest::newRow("link dropped") << "drop"_ba;
        QTest::newRow("answered") << "ok"_ba;
    }

    void rebootCountsSilenceAndLossAsSuccess()
    {
        QFETCH(QByteArray, behaviour);
        connectOver(TransportKind::Usb);
        m_gauge->answer("reboot", [&](const Request &r) {
            if (behaviour == "drop")
                m_transport->drop(u"Пристрій відключено"_s);
            return behaviour == "ok" ? ok(r.id) : QByteArray();
        });
        // Silence, a dropped link and an OK all let reboot complete without an error.
        m_clock.run(m_client->reboot());
    }

    void rebootRefusedIsAnError()
    {
        connectOver(TransportKind::Usb);
        m_gauge->answer("reboot", [](const Request &r) { return QByteArray::number(r.id) + " ERR busy fwud\n"; });
        const auto error = errorOf<DeviceError>([&] { m_clock.run(m_client->reboot()); });
        // The code and the detail of the refusal make up the message as "command: code (detail)".
        QCOMPARE(error.message(), u"reboot: busy (fwud)"_s);
    }

    void requestForms()
    {
        connectOver(TransportKind::Usb);
        m_gauge->answer("metr_del_rec", "records=4");
        // metrDelRec returns the records field of the answer, here 4.
        QCOMPARE(m_clock.run(m_client->metrDelRec(u"P 1"_s, u"a.txt"_s, 2, 5)), 4);
        m_clock.run(m_client->setDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7, 3))));
        m_clock.run(m_client->cfgSet({{u"units"_s, u"mm"_s}, {u"beep"_s, u"1"_s}}));
        m_clock.run(m_client->cfgSet({}));
        m_clock.run(m_client->prjCreate());
        m_clock.run(m_client->speedSelect(u"steel"_s));
        // A project name with a space is quoted, the count goes as count=, the date is sent
        // without a zone, cfgSet sends its pairs in the order given, and an empty cfgSet sends no
        // line at all.
        QCOMPARE(m_gauge->lines().mid(1), (QByteArrayList{"metr_del_rec \"P 1\" a.txt 2 count=5",
                                                          "datetime 2025-03-05T09:07:03", "cfg_set units=mm beep=1",
                                                          "prj_create", "speed_select steel"}));
    }

    // Counts and sizes that are negative or beyond int's range read as 0.
    void listAnswers()
    {
        connectOver(TransportKind::Usb);
        m_gauge->answer("prj_list", [](const Request &r) {
            // Rows come as "*" lines with the request's id, until the OK that ends the list.
            return QByteArray::number(r.id) + " * name=\"Проект 1\" metr=2 a=1 current=1\n" + QByteArray::number(r.id)
                + " * name=P2 metr=-1 a=4294967297\n" + ok(r.id);
        });
        m_gauge->answer("metr_list", [](const Request &r) {
            return QByteArray::number(r.id) + " * name=a size=100 mtime=2024-05-01T10:00:00 records=3 active=1\n"
                + QByteArray::number(r.id) + " * name=b size=-5 mtime=1980-01-01T00:00:00 records=2147483648\n"
                + ok(r.id);
        });
        QCOMPARE(m_clock.run(m_client->prjList()),
                 (QList<ProjectRow>{{u"Проект 1"_s, 2, 1, 0, true}, {u"P2"_s, 0, 0, 0, false}}));
        QCOMPARE(m_clock.run(m_client->metrList(u"P2"_s)),
                 (QList<MetrFileRow>{{u"a"_s, 100, u"2024-05-01T10:00:00"_s, 3, true}, {u"b"_s, 0, std::nullopt, 0, false}}));
    }

    // 1000 bytes with maxchunk 256 go as 256, 256, 256 and 232 after the line
    // breaks are removed; every chunk carries its CRC.
    void firmwareWireForm()
    {
        connectOver(TransportKind::Usb);
        QByteArray image;
        for (int line = 0; line < 25; ++line)
            image += QByteArray(40, "0123456789ABCDEF"[line % 16]) + "\r\n";
        // 25 lines of 40 characters make 1000 bytes of data once the CR LF pairs are removed.
        const QByteArray data = QByteArray(image).replace("\r\n", "");
        QList<QByteArray> payloads;
        m_gauge->answer("fwud_data", [&](const Request &r) {
            payloads.append(r.payload);
            // The CRC arrives as argument 1 of fwud_data, with the chunk as the payload after the
            // request line; a mismatch is refused with crc.
            if (r.args.value(1) != v2CrcText(Crc32::of(r.payload)))
                return QByteArray::number(r.id) + " ERR crc\n";
            return ok(r.id);
        });
        QStringList phases;
        FirmwareUploadOptions options;
        options.onProgress = [&](const QString &phase, qint64 sent, qint64 total) {
            phases.append(u"%1 %2/%3"_s.arg(phase).arg(sent).arg(total));
        };
        m_clock.run(m_client->firmwareUpload(image, options));

        QCOMPARE(payloads, (QList<QByteArray>{data.mid(0, 256), data.mid(256, 256), data.mid(512, 256), data.mid(768)}));
        const QByteArrayList lines = m_gauge->lines();
        // After info, the transfer starts with the erase, then announces the total size of the
        // data without line breaks.
        QCOMPARE(lines.mid(1, 2), (QByteArrayList{"fwud_erase", "fwud_prog size=1000"}));
        QCOMPARE(lines.at(3), "fwud_data 256 " + v2CrcText(Crc32::of(data.mid(0, 256))));
        // The fourth and last chunk carries the 232 bytes that are left over.
        QCOMPARE(lines.at(6), "fwud_data 232 " + v2CrcText(Crc32::of(data.mid(768))));
        // The end request repeats the total size with the CRC of the whole data.
        QCOMPARE(lines.last(), "fwud_end 1000 " + v2CrcText(Crc32::of(data)));
        // Progress reports erase and prepare at 0, one upload step per chunk accepted, and finish
        // at the total.
        QCOMPARE(phases, (QStringList{"erase 0/1000", "prepare 0/1000", "upload 256/1000", "upload 512/1000",
                                      "upload 768/1000", "upload 1000/1000", "finish 1000/1000"}));
    }

    void firmwareChunkRetriesOnCrc_data()
    {
        QTest::addColumn<int>("crcErrors");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("one crc error") << 1 << true;
        QTest::newRow("three crc errors") << 3 << false;
    }

    void firmwareChunkRetriesOnCrc()
    {
        QFETCH(int, crcErrors);
        QFETCH(bool, succeeds);
        connectOver(TransportKind::Usb);
        int errors = 0;
        m_gauge->answer("fwud_data", [&](const Request &r) {
            // Refuses the first crcErrors chunks with crc and accepts every chunk after that.
            if (errors < crcErrors) {
                ++errors;
                return QByteArray::number(r.id) + " ERR crc\n";
            }
            return ok(r.id);
        });
        // 300 bytes make two chunks of 256 and 44.
        const QByteArray image(300, 'A');
        if (succeeds) {
            m_clock.run(m_client->firmwareUpload(image, {}));
        } else {
            const auto error = errorOf<DeviceError>([&] { m_clock.run(m_client->firmwareUpload(image, {})); });
            QCOMPARE(error.code(), u"crc"_s);
        }
        QByteArrayList commands;
        for (const Request &r : std::as_const(m_gauge->requests))
            commands.append(r.command);
        const QByteArrayList expected = succeeds
            ? QByteArrayList{"info", "fwud_erase", "fwud_prog", "fwud_data", "fwud_data", "fwud_data", "fwud_end"}
            : QByteArrayList{"info", "fwud_erase", "fwud_prog", "fwud_data", "fwud_data", "fwud_data", "fwud_abort"};
        QCOMPARE(commands, expected);
    }

    void firmwareAbortOnlyAfterProg_data()
    {
        QTest::addColumn<QByteArray>("failing");
        QTest::addColumn<bool>("aborts");
        QTest::newRow("erase refused") << "fwud_erase"_ba << false;
        QTest::newRow("prog refused") << "fwud_prog"_ba << false;
        QTest::newRow("data refused") << "fwud_data"_ba << true;
        QTest::newRow("end refused") << "fwud_end"_ba << true;
    }

    void firmwareAbortOnlyAfterProg()
    {
        QFETCH(QByteArray, failing);
        QFETCH(bool, aborts);
        connectOver(TransportKind::Usb);
        m_gauge->answer(failing, [](const Request &r) { return QByteArray::number(r.id) + " ERR fail\n"; });
        // Four bytes make a single chunk, so each of the four commands is reached.
        errorOf<DeviceError>([&] { m_clock.run(m_client->firmwareUpload("ABCD", {})); });
        // fwud_abort is sent only once fwud_prog has been accepted; a refused erase or prog leaves
        // the last request as the refused one.
        QCOMPARE(m_gauge->requests.last().command == "fwud_abort", aborts);
    }

    // The refusals with a reason of their own; the final check failing twice is
    // `verify` only after the whole transfer went again.
    void firmwareGaugeErrorsMapped_data()
    {
        QTest::addColumn<QByteArray>("failing");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QString>("reason"); // empty: the gauge's error passed on
        QTest::addColumn<int>("erases");
        QTest::newRow("not hex") << "fwud_data"_ba << "bad_args hex"_ba << u"not_image"_s << 1;
        QTest::newRow("beyond the zone") << "fwud_data"_ba << "too_long zone"_ba << u"too_big"_s << 1;
        QTest::newRow("size refused") << "fwud_prog"_ba << "bad_args size"_ba << u"too_big"_s << 1;
        QTest::newRow("another transfer") << "fwud_erase"_ba << "busy fwud"_ba << u"busy"_s << 1;
        QTest::newRow("check failed twice") << "fwud_end"_ba << "crc"_ba << u"verify"_s << 2;
        QTest::newRow("write failed twice") << "fwud_end"_ba << "io"_ba << u"verify"_s << 2;
        QTest::newRow("other busy") << "fwud_erase"_ba << "busy ui"_ba << QString() << 1;
        QTest::newRow("bad args") << "fwud_prog"_ba << "bad_args state"_ba << QString() << 1;
    }

    void firmwareGaugeErrorsMapped()
    {
        QFETCH(QByteArray, failing);
        QFETCH(QByteArray, error);
        QFETCH(QString, reason);
        QFETCH(int, erases);
        connectOver(TransportKind::Usb);
        m_gauge->answer(failing, [error](const Request &r) { return QByteArray::number(r.id) + " ERR " + error + '\n'; });
        // Builds the message a DeviceError gives, e.g. "fwud_end: crc" or "fwud_erase: busy
        // (fwud)".
        const QString deviceMessage = QString::fromLatin1(failing + ": " + error.split(' ').at(0))
            + (error.contains(' ') ? u" (%1)"_s.arg(QString::fromLatin1(error.split(' ').at(1))) : QString());
        if (reason.isEmpty()) {
            // The CR LF in the image is removed before sending, so the image counts as hex.
            const auto failure = errorOf<DeviceError>([&] { m_clock.run(m_client->firmwareUpload("AB\r\nCD", {})); });
            QCOMPARE(failure.message(), deviceMessage);
        } else {
            const auto failure = errorOf<FirmwareError>([&] { m_clock.run(m_client->firmwareUpload("AB\r\nCD", {})); });
            QCOMPARE(failure.reason(), reason);
            // A mapped refusal keeps the gauge's message in parentheses after the reason.
            QCOMPARE(failure.message(), u"firmware: %1 (%2)"_s.arg(reason, deviceMessage));
        }
        // Two erases show that the whole transfer was started once more before the error was
        // given.
        QCOMPARE(m_gauge->lines().count("fwud_erase"), erases);
    }

    void firmwareFinalCheckFailingOnceRepeatsTheTransfer()
    {
        connectOver(TransportKind::Usb);
        bool failed = false;
        m_gauge->answer("fwud_end", [&](const Request &r) {
            // std::exchange returns the old flag and sets it, so only the first fwud_end is
            // refused.
            return std::exchange(failed, true) ? ok(r.id) : QByteArray::number(r.id) + " ERR crc\n";
        });
        QStringList phases;
        FirmwareUploadOptions options;
        options.onProgress = [&](const QString &phase, qint64, qint64) { phases.append(phase); };
        m_clock.run(m_client->firmwareUpload("ABCD", options));
        QByteArrayList commands;
        for (const Request &r : std::as_const(m_gauge->requests))
            commands.append(r.command);
        const QByteArrayList attempt{"fwud_erase", "fwud_prog", "fwud_data", "fwud_end"};
        // The refused check is followed by fwud_abort, then the whole attempt from erase to end
        // runs again.
        QCOMPARE(commands, QByteArrayList{"info"} + attempt + QByteArrayList{"fwud_abort"} + attempt);
        // Progress starts over with the erase phase on the second attempt.
        QCOMPARE(phases.count(u"erase"_s), 2);
    }

    void firmwareNotAnImageSendsNothing()
    {
        connectOver(TransportKind::Usb);
        // A space makes the image not hex, and it is rejected before any request is written.
        const auto failure = errorOf<FirmwareError>([&] { m_clock.run(m_client->firmwareUpload("AB CD", {})); });
        QCOMPARE(failure.reason(), u"not_image"_s);
        // With no refusal from the gauge the message has no part in parentheses.
        QCOMPARE(failure.message(), u"firmware: not_image"_s);
        QCOMPARE(m_gauge->lines(), QByteArrayList{"info"});
    }

    void firmwareCancelledAbortsTheTransfer()
    {
        connectOver(TransportKind::Usb);
        FirmwareUploadOptions options;
        m_gauge->answer("fwud_data", [&](const Request &r) {
            // Cancels while the first chunk is being answered, so the cancel is seen before the
            // second chunk.
            options.cancel.cancel();
            return ok(r.id);
        });
        errorOf<CancelledError>([&] { m_clock.run(m_client->firmwareUpload(QByteArray(600, 'A'), options)); });
        // After info, erase and prog, only the first chunk goes out, and fwud_abort follows in
        // place of the second; the upload then fails with CancelledError.
        QCOMPARE(m_gauge->lines().mid(3), (QByteArrayList{"fwud_data 256 " + v2CrcText(Crc32::of(QByteArray(256, 'A'))),
                                                          "fwud_abort"}));
    }
};

QTEST_GUILESS_MAIN(TestV2Client)
#include "tst_v2client.moc"
