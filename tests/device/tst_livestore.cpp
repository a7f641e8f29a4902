// SPDX-License-Identifier: MIT
// The live page's store against the in-process virtual gauge, with the real
// export commands and scripted save dialogs, in virtual time.
#include "commandharness.h"
#include "gaugeconnection.h"
#include "livestore.h"
#include "localization.h"
#include "python.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

// liveRate is how many readings per second the virtual gauge streams. At the default of 20, one
// second of recording gives the ten or more points checked below.
SimOptions streaming(double rate = 20)
{
    SimOptions options;
    options.liveRate = rate;
    return options;
}

// Members are built in the order they are declared. host and link come before store, and the clock
// and connection references are bound to link before store takes them.
struct Rig
{
    explicit Rig(double rate = 20)
        : link(streaming(rate))
        , store(connection, host.commands(), clock)
    {
        // out/ exists before any save is scripted. A path under a folder that was never made, such
        // as missing/, makes the write fail.
        QDir().mkpath(host.path(QStringLiteral("out")));
    }

    // Lets the gauge stream for a while.
    void wait(qint64 ms) { clock.run(clock.sleep(ms)); }

    // The save dialog answers with a file under out/, or cancels.
    void scriptSave(const std::optional<QString> &name)
    {
        // nullopt scripts a cancelled dialog; a name becomes a full path under out/.
        host.dialogs().scriptSaveFile(name ? std::optional(host.path(QStringLiteral("out/") + *name)) : std::nullopt);
    }

    // Only files are listed, so a cancelled or failed save shows as an empty list.
    QStringList savedFiles() const { return QDir(host.path(QStringLiteral("out"))).entryList(QDir::Files); }

    CommandHarness host;
    GaugeConnection link;
    VirtualClock &clock = link.clock;
    ConnectionManager &connection = link.connection;
    std::shared_ptr<VirtualGauge> &gauge = link.gauge;
    LiveStore store;
};

} // namespace

class TestLiveStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    // Start, readings, record, Stop: the workbook is saved before the gauge stops.
    void stopSavesTheRecordingFirst()
    {
        Rig rig;
        QSignalSpy busy(&rig.store, &LiveStore::busyChanged);
        QVERIFY(!rig.store.canRecord());
        rig.clock.run(rig.store.startOrStop());
        QVERIFY(rig.connection.listening());
        QVERIFY(rig.store.canRecord());
        // busy goes on and off once while listening starts, which makes two signals.
        QCOMPARE(busy.count(), 2);
        QVERIFY(!rig.store.busy());

        rig.clock.run(rig.store.recordOrSave());
        QVERIFY(rig.connection.recording());
        rig.wait(1000);
        const int count = rig.connection.recording()->count;
        QVERIFY(count >= 10);
        QVERIFY(rig.store.canReset());
        // Read before Stop: with no dialog shown yet the list is empty, and value(0) gives an
        // empty string.
        const QString name = rig.host.dialogs().suggestedNames().value(0);
        rig.scriptSave(QStringLiteral("run.xlsx"));
        rig.clock.run(rig.store.startOrStop());

        QVERIFY(!rig.connection.listening());
        QVERIFY(!rig.connection.recording());
        QVERIFY(!rig.connection.error());
        QCOMPARE(name, QString()); // no dialog before Stop
        QVERIFY(QRegularExpression(QStringLiteral("^live-\\d{8}-\\d{6}\\.xlsx$"))
                    .match(rig.host.dialogs().suggestedNames().value(0))
                    .hasMatch());
        const QJsonArray sheets = QJsonDocument::fromJson(runPython({QStringLiteral(INSPECT_XLSX), rig.host.path("out/run.xlsx")}))
                                      .object()
                                      .value("sheets")
                                      .toArray();
        QCOMPARE(sheets.size(), 1);
        // The sheet's title is the suggested name without ".xlsx", its last five characters.
        QCOMPARE(sheets[0]["title"].toString(), rig.host.dialogs().suggestedNames().value(0).chopped(5));
        // One row for each recorded point, plus the header row.
        QCOMPARE(sheets[0]["maxRow"].toInt(), count + 1);
        // Where it went is said, and its folder opens.
        QCOMPARE(rig.store.savedFile(), rig.host.path("out/run.xlsx"));
        rig.clock.run(rig.store.showSavedFolder());
        // Opening the folder hands its file URL to the host's launcher.
        QCOMPARE(rig.host.launched(), QStringList{QUrl::fromLocalFile(rig.host.path("out")).toString()});
        // The gauge has stopped: no more readings.
        const QList<LivePoint> history = rig.connection.live().history;
        rig.wait(1000);
        QCOMPARE(rig.connection.live().history, history);
    }

    void nothingToSave_data()
    {
        QTest::addColumn<bool>("readings");
        QTest::addColumn<bool>("fromRecordButton");
        // Without a wait no reading arrives, so the recording is empty. The second recordOrSave
        // ends the recording but keeps listening, while startOrStop stops listening as well.
        QTest::newRow("empty recording, Stop") << false << false;
        QTest::newRow("empty recording, record button") << false << true;
        QTest::newRow("dialog cancelled") << true << true;
    }

    // An empty recording asks nothing; a cancelled dialog writes nothing; neither is an error.
    void nothingToSave()
    {
        QFETCH(bool, readings);
        QFETCH(bool, fromRecordButton);
        Rig rig;
        rig.clock.run(rig.store.startOrStop());
        rig.clock.run(rig.store.recordOrSave());
        if (readings)
            rig.wait(500);
        rig.scriptSave(std::nullopt);
        rig.clock.run(fromRecordButton ? rig.store.recordOrSave() : rig.store.startOrStop());

        // The dialog is only offered when there are readings, so an empty recording is dropped
        // without a question.
        QCOMPARE(rig.host.dialogs().suggestedNames().size(), readings ? 1 : 0);
        QVERIFY(rig.savedFiles().isEmpty());
        QCOMPARE(rig.store.savedFile(), QString());
        QVERIFY(!rig.connection.recording());
        QVERIFY(!rig.connection.error());
        // Listening goes on only when the recording was ended with the record button.
        QCOMPARE(rig.connection.listening(), fromRecordButton);
    }

    // A save that fails is reported, and the gauge keeps listening.
    void failedSaveKeepsListening()
    {
        Rig rig;
        rig.clock.run(rig.store.startOrStop());
        rig.clock.run(rig.store.recordOrSave());
        rig.wait(500);
        // missing/ is never created, so writing there fails.
        rig.host.dialogs().scriptSaveFile(rig.host.path(QStringLiteral("missing/run.xlsx")));
        rig.clock.run(rig.store.startOrStop());
        QVERIFY(rig.connection.listening());
        QVERIFY(rig.connection.error());
        QCOMPARE(rig.connection.error()->kind, QStringLiteral("connect"));
        QVERIFY(!rig.connection.error()->message().isEmpty());
        QVERIFY(rig.savedFiles().isEmpty());
    }

    // A pulled cable while recording: listening ends and the points so far are
    // offered for saving instead of being lost with the link.
    void pulledCableOffersTheRecording()
    {
        Rig rig;
        rig.clock.run(rig.store.startOrStop());
        rig.clock.run(rig.store.recordOrSave());
        rig.wait(500);
        const int count = rig.connection.recording()->count;
        QVERIFY(count > 0);
        rig.scriptSave(QStringLiteral("cut.xlsx"));
        rig.gauge->pullCable();
        // 100 ms of virtual time lets the connection notice the cut cable and close.
        rig.wait(100);

        QVERIFY(!rig.connection.isConnected());
        QVERIFY(!rig.connection.listening());
        QVERIFY(!rig.connection.recording());
        // The save runs on after the link is gone, through the host's worker threads.
        QTRY_COMPARE(rig.savedFiles(), QStringList{QStringLiteral("cut.xlsx")});
        const QJsonArray sheets = QJsonDocument::fromJson(runPython({QStringLiteral(INSPECT_XLSX), rig.host.path("out/cut.xlsx")}))
                                      .object()
                                      .value("sheets")
                                      .toArray();
        QCOMPARE(sheets[0]["maxRow"].toInt(), count + 1);
    }

    void markFollowsReadingAndTolerance()
    {
        Rig rig;
        QCOMPARE(rig.store.mark(), QString());
        rig.clock.run(rig.store.startOrStop());
        rig.wait(300);
        // The current reading is used as both limits, so it is inside the band.
        const int value = *rig.connection.live().value;
        // The first member switches the mark on. With no contact the mark stays empty whatever the
        // limits.
        rig.store.setTolerance({true, value, value});
        QCOMPARE(rig.store.mark(), rig.connection.live().contact ? QStringLiteral("ok") : QString());
        // Limits one and two above the reading put it below the band.
        rig.store.setTolerance({true, value + 1, value + 2});
        QCOMPARE(rig.store.mark(), rig.connection.live().contact ? QStringLiteral("below") : QString());
        rig.store.setTolerance({false, value + 1, value + 2});
        QCOMPARE(rig.store.mark(), QString());

        rig.store.resetStats();
        // After resetStats nothing is left to reset, and the connection holds no stats.
        QVERIFY(!rig.store.canReset());
        QVERIFY(!rig.connection.live().stats);
    }

    // Readings faster than the page's rate show at most kShownPerSecond times a
    // second, and the last one shows once the interval has passed.
    void shownFollowsFastReadingsAtItsRate()
    {
        // 140 readings per second, far above the rate the page shows.
        Rig rig(140);
        rig.clock.run(rig.store.startOrStop());
        // A second of streaming before the spies start, so that the start itself is not counted.
        rig.wait(1000);
        QSignalSpy readings(&rig.connection, &ConnectionManager::liveChanged);
        QSignalSpy shown(&rig.store, &LiveStore::shownChanged);
        rig.wait(2000);
        // About 280 readings come in 2 s at 140/s; 250 leaves room for timing slack.
        QVERIFY2(readings.count() >= 250, qPrintable(QString::number(readings.count())));
        // The upper bound is two seconds' worth of shown updates, plus one at the edge of the
        // window.
        QVERIFY2(shown.count() >= 50 && shown.count() <= 2 * LiveStore::kShownPerSecond + 1,
                 qPrintable(QString::number(shown.count())));

        qint64 lastReading = 0;
        qint64 lastShown = 0;
        QObject::connect(&rig.connection, &ConnectionManager::liveChanged, [&] { lastReading = rig.clock.now(); });
        QObject::connect(&rig.store, &LiveStore::shownChanged, [&] { lastShown = rig.clock.now(); });
        rig.wait(500);
        rig.clock.run(rig.store.startOrStop());
        // After Stop, one shown interval plus 1 ms passes. If the shown time is not earlier than
        // the last reading, the final reading was shown and not lost to the throttling.
        rig.wait(1000 / LiveStore::kShownPerSecond + 1);
        QVERIFY(lastReading > 0);
        QVERIFY(lastShown >= lastReading);
    }

    void number_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // Raw values are hundredths, so 123456 with two decimals is 1234.56. In the uk row,
        // 1.41421 becomes 0.0141421, shown with three decimals and a comma as 0,014.
        QTest::newRow("en") << "en" << QVariant(123456) << 2 << "1234.56";
        QTest::newRow("uk, deviation") << "uk" << QVariant(1.41421) << 3 << "0,014";
        QTest::newRow("ru") << "ru" << QVariant(0) << 2 << "0,00";
        // A null and an invalid QVariant both show as an em dash.
        QTest::newRow("null") << "en" << QVariant::fromValue(nullptr) << 2 << "\u2014";
        QTest::newRow("undefined") << "en" << QVariant() << 2 << "\u2014";
    }

    void number()
    {
        QFETCH(QString, lang);
        QFETCH(QVariant, raw);
        QFETCH(int, decimals);
        setLocale(lang);
        // A connection on the system clock with no gauge: number() needs no link or transport.
        ConnectionManager connection(Clock::system(), {}, {});
        HostCommands commands;
        const LiveStore store(connection, commands, Clock::system());
        QTEST(store.number(raw, decimals), "text");
        // English is put back because the other tests in this class expect it, as initTestCase set
        // it.
        setLocale(QStringLiteral("en"));
    }
};

QTEST_GUILESS_MAIN(TestLiveStore)
#include "tst_livestore.moc"
