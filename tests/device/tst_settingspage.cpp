// SPDX-License-Identifier: MIT
// The settings page's clock card and dangerous actions against the in-process
// virtual gauge, in virtual time.
#include "clockstore.h"
#include "commandharness.h"
#include "gaugeconnection.h"
#include "dangerzonestore.h"
#include "localization.h"
#include "paramsstore.h"
#include "storagestore.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Rig
{
    Rig()
        : params(connection)
        , storage(host.commands())
        , clockStore(connection, clock, [this] { return pcAtZero.addMSecs(clock.now()); })
        , danger(connection, params, storage)
    {
    }

    // A folder under the harness's temporary folder, opened in the storage store.
    void openFolder(const QString &folder)
    {
        QDir().mkpath(host.path(folder));
        host.dialogs().scriptFolder(host.path(folder));
        clock.run(storage.openFolder());
    }

    // The PC's wall clock shows `time` now.
    void setPcTime(const QDateTime &time) { pcAtZero = time.addMSecs(-clock.now()); }

    bool run(QCoro::Task<bool> task) { return clock.run(std::move(task)); }

    GaugeConnection link;
    VirtualClock &clock = link.clock;
    ConnectionManager &connection = link.connection;
    std::shared_ptr<VirtualGauge> &gauge = link.gauge;
    QDateTime pcAtZero = QDateTime(QDate(2026, 6, 1), QTime(12, 0));
    CommandHarness host;
    ParamsStore params;
    StorageStore storage;
    ClockStore clockStore;
    DangerZoneStore danger;
};

const QString kSerial = QStringLiteral("01234");

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    // Two seconds before midnight the setting waits past it and sends the new day's
    // first second; the gauge's time is read again after it.
    void clockWaitsPastMidnight()
    {
        Rig rig;
        rig.setPcTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
        const qint64 start = rig.clock.now();
        rig.clock.run(rig.clockStore.setToPc());
        QVERIFY(rig.clock.now() - start >= 2300);
        QCOMPARE(rig.clockStore.result(), QStringLiteral("Set to 01/01/2027 00:00:00"));
        QCOMPARE(rig.clockStore.error(), QString());
        QVERIFY(!rig.clockStore.busy());
        QCOMPARE(rig.clockStore.gaugeTime(), QStringLiteral("01/01/2027 00:00:00"));
        QCOMPARE(rig.clockStore.drift(), QString());
    }

    void drift_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("drift");
        QTest::newRow("5 s behind") << -5 << QStringLiteral("\u22125 s");
        QTest::newRow("1 s ahead") << 1 << QString();
        QTest::newRow("3 s ahead") << 3 << QStringLiteral("+3 s");
    }

    // Showing the card reads the gauge's time once; both times then move on each second.
    void drift()
    {
        QFETCH(int, offset);
        Rig rig;
        const QDateTime pc(QDate(2026, 6, 1), QTime(12, 0));
        rig.setPcTime(pc);
        rig.clock.run(rig.connection.setTime(pc.addSecs(offset)));
        QCOMPARE(rig.clockStore.gaugeTime(), QString());

        QSignalSpy ticks(&rig.clockStore, &ClockStore::timeChanged);
        rig.clockStore.setActive(true);
        rig.clock.advance(1000);
        QTEST(rig.clockStore.drift(), "drift");
        QCOMPARE(rig.clockStore.gaugeTime(), pc.addSecs(1 + offset).toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")));
        const int before = ticks.count();
        rig.clock.advance(3000);
        QCOMPARE(ticks.count() - before, 3);
        QCOMPARE(rig.clockStore.pcTime(), QStringLiteral("06/01/2026 12:00:04"));

        rig.clockStore.setActive(false);
        const int stopped = ticks.count();
        rig.clock.advance(3000);
        QCOMPARE(ticks.count(), stopped);
    }

    // A failed setting shows its message and no result; the card stays usable.
    void failedSetShowsTheMessage()
    {
        Rig rig;
        rig.clock.run(rig.connection.disconnect());
        rig.clock.run(rig.clockStore.setToPc());
        QVERIFY(!rig.clockStore.error().isEmpty());
        QCOMPARE(rig.clockStore.result(), QString());
        QVERIFY(!rig.clockStore.busy());
    }

    void typedSerial_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("message");
        QTest::newRow("exact") << kSerial << true << QString();
        QTest::newRow("spaces around") << " 01234  " << true << QString();
        QTest::newRow("other number") << "01235" << false << "The serial number does not match.";
        QTest::newRow("empty") << "" << false << QString();
    }

    void typedSerial()
    {
        QFETCH(QString, typed);
        Rig rig;
        QCOMPARE(rig.danger.serial(), kSerial);
        QTEST(rig.danger.matches(typed), "matches");
        QTEST(rig.danger.serialMessage(typed), "message");
    }

    // Without a serial number nothing matches.
    void noSerialNoAction()
    {
        Rig rig;
        rig.clock.run(rig.connection.disconnect());
        QCOMPARE(rig.danger.serial(), QString());
        QVERIFY(!rig.danger.matches(QString()));
        QVERIFY(!rig.run(rig.danger.reset(QString())));
    }

    // Reset and erase never start without the typed serial number; with it, the
    // erase empties the memory and the summary says so.
    void actionsNeedTheSerial()
    {
        Rig rig;
        rig.clock.run(rig.danger.show());
        const auto before = rig.danger.summaryValue();
        QVERIFY(before && before->projects > 0 && before->files > 0);

        QSignalSpy paramsChanges(&rig.params, &ParamsStore::stateChanged);
        QVERIFY(!rig.run(rig.danger.reset(QStringLiteral("99999"))));
        QVERIFY(!rig.run(rig.danger.erase(QStringLiteral("01235"))));
        QVERIFY(!rig.run(rig.danger.erase(QString())));
        QCOMPARE(paramsChanges.count(), 0);
        rig.clock.run(rig.danger.show());
        QCOMPARE(rig.danger.summaryValue()->files, before->files);

        QVERIFY(rig.run(rig.danger.reset(kSerial)));
        QCOMPARE(rig.danger.message(), QStringLiteral("Settings have been reset."));
        QVERIFY(rig.run(rig.danger.erase(QStringLiteral(" 01234 "))));
        QCOMPARE(rig.danger.message(), QStringLiteral("The device memory has been erased."));
        QCOMPARE(rig.danger.summary(), QVariant(QVariantMap{{"projects", 0}, {"files", 0}}));
        rig.clock.run(rig.danger.show());
        QCOMPARE(rig.danger.summaryValue()->files, 0);
    }

    // Saving every project first: the files copied are counted, a failed copy is
    // said on the card.
    void saveAllFirst()
    {
        Rig rig;
        rig.storage.attach(rig.connection);
        rig.clock.run(rig.danger.show());
        rig.openFolder(QStringLiteral("pc"));
        rig.clock.run(rig.danger.saveAll());
        QCOMPARE(rig.danger.message(), QStringLiteral("Files saved: %1.").arg(rig.danger.summaryValue()->files));
        QVERIFY(rig.danger.error().isEmpty());
        QVERIFY(QDir(rig.host.path(QStringLiteral("pc"))).count() > 2);

        QVERIFY(QDir(rig.host.path(QStringLiteral("pc"))).removeRecursively());
        rig.clock.run(rig.danger.saveAll());
        QVERIFY(rig.danger.message().isEmpty());
        QVERIFY(!rig.danger.error().isEmpty());
        QVERIFY(!rig.danger.saving());
    }

    // A cable pulled while the gauge erases: nothing is reported as done.
    void cablePulledMidErase()
    {
        Rig rig;
        rig.clock.run(rig.danger.show());
        QVERIFY(rig.danger.summaryValue());
        rig.clock.schedule(50, [&rig] { rig.gauge->pullCable(); });
        QVERIFY(!rig.run(rig.danger.erase(kSerial)));
        QCOMPARE(rig.danger.message(), QString());
        // The lost connection closed the card: no summary, and certainly no empty one.
        QVERIFY(!rig.danger.isOpen());
        QVERIFY(!rig.danger.summaryValue());
    }
};

QTEST_MAIN(TestSettingsPage)

#include "tst_settingspage.moc"
