// SPDX-License-Identifier: MIT
// The parameters' store against the in-process virtual gauge, in virtual time.
#include "gaugeconnection.h"
#include "keyvaluestore.h"
#include "localization.h"
#include "loopbacktransport.h"
#include "paramsstore.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A loopback link that keeps the names of the v2 requests written to it and pulls
// the cable as the request named `pullAt` is on its way.
class RecordingTransport : public LoopbackTransport
{
public:
    RecordingTransport(std::shared_ptr<VirtualGauge> gauge, QStringList &requests, const QString &pullAt)
        : LoopbackTransport(gauge, QStringLiteral("demo"))
        , m_gauge(std::move(gauge))
        , m_requests(requests)
        , m_pullAt(pullAt)
    {
    }

    QCoro::Task<> write(QByteArray bytes) override
    {
        bool pull = false;
        for (const QByteArray &line : bytes.split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() > 1) {
                m_requests.append(QString::fromUtf8(words.at(1)));
                pull = pull || m_requests.last() == m_pullAt;
            }
        }
        if (pull)
            m_gauge->pullCable();
        co_await LoopbackTransport::write(std::move(bytes));
    }

private:
    std::shared_ptr<VirtualGauge> m_gauge;
    QStringList &m_requests;
    const QString &m_pullAt;
};

struct Rig
{
    Rig()
        : settings(dir.filePath(QStringLiteral("settings.ini")))
        , link({}, [this](std::shared_ptr<VirtualGauge> gauge) -> TransportPtr {
            return std::make_shared<RecordingTransport>(std::move(gauge), requests, pullAt);
        })
        , store(connection, &settings)
    {
    }

    // Loads, and forgets the requests made so far.
    void load()
    {
        clock.run(store.ensure());
        QVERIFY(store.loaded());
        requests.clear();
    }

    bool run(QCoro::Task<bool> change) { return clock.run(std::move(change)); }

    // The gauge's storage opened as a USB drive, as the connection then knows it.
    void openDrive()
    {
        clock.run(connection.v2()->msc(true));
        clock.run(connection.refreshInfo());
        QVERIFY(connection.info()->msc);
        requests.clear();
    }

    QString cfgError() const { return store.cfgError().toMap().value(QStringLiteral("text")).toString(); }

    // The id of the list entry with that name.
    QString idOf(const QString &name) const
    {
        for (const SpeedRow &row : store.speedRows()) {
            if (row.name == name)
                return row.id;
        }
        return QString();
    }

    QTemporaryDir dir;
    KeyValueStore settings;
    QStringList requests;
    QString pullAt;
    GaugeConnection link;
    VirtualClock &clock = link.clock;
    ConnectionManager &connection = link.connection;
    std::shared_ptr<VirtualGauge> &gauge = link.gauge;
    ParamsStore store;
};

const QStringList kReadOrder{QStringLiteral("speed_list"), QStringLiteral("speed_get"), QStringLiteral("probe_templates"),
                             QStringLiteral("probe_list"), QStringLiteral("cfg_get")};

QStringList readRequests(const QStringList &requests)
{
    QStringList reads;
    for (const QString &name : requests) {
        if (kReadOrder.contains(name))
            reads.append(name);
    }
    return reads;
}

} // namespace

class TestParamsStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    // ensure() reads every list once, in order; a second ensure() reads nothing.
    void loadsInOrderOnce()
    {
        Rig rig;
        QVERIFY(rig.store.canSpeed() && rig.store.canProbe() && rig.store.canCfg());
        QVERIFY(!rig.store.loaded());
        rig.requests.clear();
        rig.clock.run(rig.store.ensure());
        QCOMPARE(readRequests(rig.requests), kReadOrder);
        QVERIFY(rig.store.loaded());
        QVERIFY(!rig.store.loading());
        QVERIFY(!rig.store.error().isValid());
        QVERIFY(rig.store.speedRows().size() > 10);
        QVERIFY(rig.store.speedValue() && rig.store.speedValue()->v > 0);
        QCOMPARE(rig.store.probeRows().size(), 2);
        QVERIFY(!rig.store.templates().isEmpty());
        QVERIFY(!rig.store.cfg().isEmpty());

        rig.requests.clear();
        rig.clock.run(rig.store.ensure());
        QVERIFY(readRequests(rig.requests).isEmpty());
    }

    // Selecting an entry reads the list and the velocity again and remembers the entry;
    // a typed velocity has no entry and is not remembered; editing another entry's
    // value leaves the current velocity alone.
    void velocityChanges()
    {
        Rig rig;
        rig.load();
        const QString custom2 = rig.idOf(QStringLiteral("Власна 2"));
        QVERIFY(rig.run(rig.store.selectSpeed(custom2)));
        // The store's re-read, and the one after the gauge's cfg event, which reads the probes too.
        QCOMPARE(rig.requests.first(), QStringLiteral("speed_select"));
        QCOMPARE(rig.requests.count(QStringLiteral("speed_list")), 2);
        QCOMPARE(rig.requests.count(QStringLiteral("speed_get")), 2);
        QCOMPARE(rig.requests.count(QStringLiteral("probe_list")), 1);
        QCOMPARE(rig.store.speedValue(), (SpeedValue{6000, custom2}));
        QCOMPARE(rig.store.recentSpeeds(), (QList<ParamsStore::RecentSpeed>{{QStringLiteral("Власна 2"), 6000}}));
        QVERIFY(!rig.store.busy().isValid());

        const QString custom1 = rig.idOf(QStringLiteral("Власна 1"));
        QVERIFY(rig.run(rig.store.customSet(custom1, 6100)));
        QCOMPARE(rig.store.speedValue(), (SpeedValue{6000, custom2}));
        QCOMPARE(rig.store.speeds().at(0).toMap().value("v").toInt(), 6100);

        QVERIFY(rig.run(rig.store.setSpeed(5920)));
        QCOMPARE(rig.store.speedValue(), (SpeedValue{5920, std::nullopt}));
        QVERIFY(!rig.store.speed().toMap().contains("id"));
        QCOMPARE(rig.store.recentSpeeds().size(), 1);
    }

    // The same choice twice is kept once, the sixth drops the oldest, the list
    // outlives the store, and a choice whose entry is gone sets its velocity by hand.
    void recentChoices()
    {
        Rig rig;
        rig.load();
        const QList<SpeedRow> rows = rig.store.speedRows().mid(4, 6);
        QVERIFY(rig.run(rig.store.selectSpeed(rows[0].id)));
        QVERIFY(rig.run(rig.store.selectSpeed(rows[0].id)));
        QCOMPARE(rig.store.recentSpeeds().size(), 1);
        for (const SpeedRow &row : rows.mid(1))
            QVERIFY(rig.run(rig.store.selectSpeed(row.id)));
        QList<ParamsStore::RecentSpeed> expected;
        for (const SpeedRow &row : rows.mid(1))
            expected.prepend({row.name, row.v});
        QCOMPARE(rig.store.recentSpeeds(), expected);

        ConnectionManager idle(rig.clock, {}, {});
        QCOMPARE(ParamsStore(idle, &rig.settings).recentSpeeds(), expected);

        QVERIFY(rig.run(rig.store.selectRecent({QStringLiteral("Gone"), 3210})));
        QCOMPARE(rig.store.speedValue(), (SpeedValue{3210, std::nullopt}));
        QVERIFY(rig.run(rig.store.selectRecent(expected.last())));
        QCOMPARE(rig.store.speedValue(), (SpeedValue{rows[1].v, rows[1].id}));
        QCOMPARE(rig.store.recentSpeeds().first(), expected.last());
    }

    void storedRecent_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("kept");
        QTest::newRow("not JSON") << "[{" << 0;
        QTest::newRow("an object") << R"({"name":"Steel","v":5920})" << 0;
        QTest::newRow("bad entries dropped")
            << R"([{"name":"Steel","v":5920},{"name":5,"v":1},{"name":"x"},{"name":"y","v":"1"},7])" << 1;
    }

    // An unreadable stored list starts empty; entries without a text name and a number are dropped.
    void storedRecent()
    {
        QFETCH(QString, stored);
        QFETCH(int, kept);
        QTemporaryDir dir;
        KeyValueStore settings(dir.filePath(QStringLiteral("settings.ini")));
        settings.write(QStringLiteral("vlm.recentSpeeds"), stored);
        VirtualClock clock;
        ConnectionManager idle(clock, {}, {});
        QCOMPARE(ParamsStore(idle, &settings).recentSpeeds().size(), kept);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("text");
        QTest::newRow("velocity out of range, never sent") << 0 << "From 1000 to 19999 m/s.";
        QTest::newRow("entry gone") << 1 << "Item not found — the list on the device has changed. Press “Refresh”.";
        QTest::newRow("probe gone") << 2 << "Item not found — the list on the device has changed. Press “Refresh”.";
        QTest::newRow("other code: the gauge's message") << 3 << "speed_custom_set: denied (readonly)";
    }

    // A refused change leaves the lists as they were and sets the mapped text.
    void refusals()
    {
        QFETCH(int, change);
        QFETCH(QString, text);
        Rig rig;
        rig.load();
        const QList<SpeedRow> speeds = rig.store.speedRows();
        const QList<ProbeRow> probes = rig.store.probeRows();
        const QString steel = rig.store.speedRows().last().id;
        QCoro::Task<bool> task = change == 0 ? rig.store.setSpeed(999)
            : change == 1                    ? rig.store.selectSpeed(QStringLiteral("9999"))
            : change == 2                    ? rig.store.deleteProbe(7)
                                             : rig.store.customSet(steel, 5000);
        QVERIFY(!rig.run(std::move(task)));
        QCOMPARE(rig.store.error().toString(), text);
        QVERIFY(!rig.store.busy().isValid());
        QCOMPARE(rig.store.speedRows(), speeds);
        QCOMPARE(rig.store.probeRows(), probes);
    }

    // Making a probe current, adding and deleting one each read the probe list again;
    // a typed serial number may carry spaces; the gauge refuses a 21st probe.
    void probeChanges()
    {
        Rig rig;
        rig.load();
        const int type = rig.store.templates().first().toMap().value(QStringLiteral("type")).toInt();
        QVERIFY(rig.run(rig.store.addProbe(type, QStringLiteral(" 4711 "))));
        QCOMPARE(rig.requests.first(), QStringLiteral("probe_add"));
        QCOMPARE(rig.store.probeRows().size(), 3);
        QCOMPARE(rig.store.probeRows().last().sn, QStringLiteral("4711"));

        const int added = rig.store.probeRows().last().idx;
        QVERIFY(rig.run(rig.store.selectProbe(added)));
        QVERIFY(rig.store.probeRows().last().current);
        QCOMPARE(std::count_if(rig.store.probeRows().begin(), rig.store.probeRows().end(), std::mem_fn(&ProbeRow::current)), 1);

        QVERIFY(rig.run(rig.store.deleteProbe(added)));
        QCOMPARE(rig.store.probeRows().size(), 2);

        rig.requests.clear();
        QVERIFY(!rig.run(rig.store.addProbe(type, QStringLiteral("100000"))));
        QCOMPARE(rig.store.error().toString(), QStringLiteral("The probe serial number is a whole number from 0 to 99999."));
        QVERIFY(!rig.requests.contains(QStringLiteral("probe_add")));

        while (rig.store.probeRows().size() < ParamsStore::kMaxProbes)
            QVERIFY(rig.run(rig.store.addProbe(type, QString::number(rig.store.probeRows().size()))));
        QVERIFY(!rig.run(rig.store.addProbe(type, QStringLiteral("1"))));
        QCOMPARE(rig.store.error().toString(), QStringLiteral("The probe list is full (20). Delete one to add another."));
        QCOMPARE(rig.store.probeRows().size(), ParamsStore::kMaxProbes);
    }

    void setCfg_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << "brightness" << "5" << true << "";
        QTest::newRow("the stored value: nothing sent") << "brightness" << "3" << false << "";
        QTest::newRow("out of range") << "brightness" << "6" << false << "Invalid value.";
        QTest::newRow("not digits") << "shutdown" << " 5" << false << "Invalid value.";
        QTest::newRow("not listed") << "lang" << "de" << false << "Invalid value.";
        QTest::newRow("unknown key") << "volume" << "1" << false << "Invalid value.";
        QTest::newRow("lower limit above the upper") << "tolmin" << "1200" << false << "The lower limit cannot exceed the upper one.";
        QTest::newRow("upper limit below the lower") << "tolmax" << "50" << false << "The lower limit cannot exceed the upper one.";
    }

    // A value outside the key table never reaches the gauge; an accepted one is kept.
    void setCfg()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, sent);
        QFETCH(QString, message);
        Rig rig;
        rig.load();
        QVERIFY(rig.run(rig.store.setCfg(QStringLiteral("brightness"), QStringLiteral("3"))));
        QVERIFY(rig.run(rig.store.setCfg(QStringLiteral("tolmin"), QStringLiteral("100"))));
        QVERIFY(rig.run(rig.store.setCfg(QStringLiteral("tolmax"), QStringLiteral("1100"))));
        rig.requests.clear();

        QCOMPARE(rig.run(rig.store.setCfg(key, value)), message.isEmpty());
        QCOMPARE(rig.requests.contains(QStringLiteral("cfg_set")), sent);
        QCOMPARE(rig.cfgError(), message);
        if (message.isEmpty())
            QCOMPARE(rig.store.cfg().value(key).toString(), value);
        else
            QCOMPARE(rig.store.cfgError().toMap().value(QStringLiteral("key")).toString(), key);
        QVERIFY(!rig.store.busy().isValid());
    }

    // Both tolerance limits in one change, from 100..1100, in either order given.
    void setCfgsMovesBothLimits_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("lowered, upper named first") << QStringList{"tolmax=80", "tolmin=50"};
        QTest::newRow("lowered, lower named first") << QStringList{"tolmin=50", "tolmax=80"};
        QTest::newRow("raised, lower named first") << QStringList{"tolmin=1500", "tolmax=2000"};
        QTest::newRow("raised, upper named first") << QStringList{"tolmax=2000", "tolmin=1500"};
        QTest::newRow("narrowed") << QStringList{"tolmax=800", "tolmin=700"};
    }

    void setCfgsMovesBothLimits()
    {
        QFETCH(QStringList, changes);
        Rig rig;
        rig.load();
        QVERIFY(rig.run(rig.store.setCfgs({{QStringLiteral("tolmin"), QStringLiteral("100")}, {QStringLiteral("tolmax"), QStringLiteral("1100")}})));
        QList<std::pair<QString, QString>> pairs;
        for (const QString &change : changes)
            pairs.append({change.section(u'=', 0, 0), change.section(u'=', 1)});

        QVERIFY(rig.run(rig.store.setCfgs(pairs)));
        QCOMPARE(rig.cfgError(), QString());
        for (const auto &[key, value] : pairs)
            QCOMPARE(rig.store.cfg().value(key).toString(), value);
    }

    // A value the gauge refuses is reported at its key and the gauge's value read back.
    void gaugeRefusesSetting()
    {
        Rig rig;
        rig.load();
        const QString stored = rig.store.cfg().value(QStringLiteral("sound")).toString();
        rig.openDrive();
        QVERIFY(!rig.run(rig.store.setCfg(QStringLiteral("sound"), stored == u"1" ? QStringLiteral("0") : QStringLiteral("1"))));
        QCOMPARE(rig.requests, (QStringList{QStringLiteral("cfg_set"), QStringLiteral("cfg_get")}));
        QCOMPARE(rig.cfgError(), QStringLiteral("The device storage is open on the PC — changes are blocked."));
        QCOMPARE(rig.store.cfg().value(QStringLiteral("sound")).toString(), stored);
        QVERIFY(!rig.store.error().isValid());
    }

    // The gauge names materials and probes in its language: changing it reads them again.
    void languageRereadsNames()
    {
        Rig rig;
        rig.load();
        QVERIFY(rig.run(rig.store.setCfg(QStringLiteral("lang"), QStringLiteral("en"))));
        for (const QString &read : {QStringLiteral("info"), QStringLiteral("speed_list"), QStringLiteral("probe_templates"),
                                    QStringLiteral("probe_list")})
            QVERIFY2(rig.requests.contains(read), qPrintable(read));
        QVERIFY(rig.idOf(QStringLiteral("Власна 1")).isEmpty());
        QCOMPARE(rig.connection.info()->lang, QStringLiteral("en"));
    }

    // A reset writes the gauge's defaults and reads everything again; an erase with the
    // USB drive open switches the drive off first.
    void maintenance()
    {
        Rig rig;
        rig.load();
        const QString brightness = rig.store.cfg().value(QStringLiteral("brightness")).toString();
        QVERIFY(rig.run(rig.store.setCfg(QStringLiteral("brightness"), brightness == u"1" ? QStringLiteral("2") : QStringLiteral("1"))));
        rig.requests.clear();
        QVERIFY(rig.run(rig.store.resetSettings()));
        QCOMPARE(rig.requests.first(), QStringLiteral("reset_settings"));
        // The gauge's cfg event after the reset reads some lists once more.
        for (const QString &read : kReadOrder)
            QVERIFY2(rig.requests.contains(read), qPrintable(read));
        QCOMPARE(rig.store.cfg().value(QStringLiteral("brightness")).toString(), brightness);
        QVERIFY(rig.store.loaded());

        rig.openDrive();
        QVERIFY(rig.run(rig.store.memErase()));
        QCOMPARE(rig.requests.mid(0, 3), (QStringList{QStringLiteral("msc"), QStringLiteral("mem_erase"), QStringLiteral("info")}));
        QVERIFY(!rig.connection.info()->msc);
        QVERIFY(!rig.store.busy().isValid() && !rig.store.error().isValid());
    }

    // A refused reset leaves the store's error; a pulled cable mid-write reports nothing as done.
    void maintenanceFailures()
    {
        Rig rig;
        rig.load();
        rig.openDrive();
        QVERIFY(!rig.run(rig.store.resetSettings()));
        QCOMPARE(rig.store.error().toString(), QStringLiteral("The device storage is open on the PC — changes are blocked."));

        for (const QString &request : {QStringLiteral("cfg_set"), QStringLiteral("mem_erase")}) {
            Rig cut;
            cut.load();
            cut.pullAt = request;
            const bool done = request == u"cfg_set" ? cut.run(cut.store.setCfg(QStringLiteral("brightness"), QStringLiteral("4")))
                                                    : cut.run(cut.store.memErase());
            QVERIFY(!done);
            QVERIFY(!cut.connection.isConnected());
            QVERIFY(cut.store.cfg().isEmpty() && !cut.store.busy().isValid());
            QVERIFY(!cut.store.cfgError().isValid() && !cut.store.error().isValid());
        }
    }

    // The re-reads that the gauge's change event starts end once the link has closed,
    // leaving nothing suspended.
    void rereadsEndWithTheLink()
    {
        Rig rig;
        rig.load();
        bool finished = false;
        auto awaitRereads = [&]() -> QCoro::Task<> {
            co_await rig.store.rereadsFinished();
            finished = true;
        };
        QVERIFY(rig.run(rig.store.setSpeed(6000)));
        rig.clock.run(rig.connection.disconnect());
        rig.clock.run(awaitRereads());
        QVERIFY(finished);
    }

    // A new client starts empty, and without a client nothing runs.
    void newClientClears()
    {
        Rig rig;
        rig.load();
        QVERIFY(!rig.run(rig.store.setSpeed(999)));
        rig.clock.run(rig.connection.disconnect());
        QVERIFY(!rig.store.loaded());
        QVERIFY(rig.store.speedRows().isEmpty() && rig.store.probeRows().isEmpty() && rig.store.cfg().isEmpty());
        QVERIFY(!rig.store.speedValue());
        QVERIFY(!rig.store.error().isValid());
        QVERIFY(!rig.store.canSpeed());
        QVERIFY(!rig.run(rig.store.setSpeed(5000)));

        rig.link.connect();
        QVERIFY(!rig.store.loaded());
        QVERIFY(rig.store.speedRows().isEmpty());
        rig.clock.run(rig.store.ensure());
        QVERIFY(rig.store.loaded());
    }
};

QTEST_GUILESS_MAIN(TestParamsStore)
#include "tst_paramsstore.moc"
