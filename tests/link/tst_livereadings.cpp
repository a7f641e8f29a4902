// SPDX-License-Identifier: MIT
#include "livereadings.h"

#include <QTest>

// Lets a QList<int> be a QTest data column.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// A reading event with the given raw count, no parameters and, by default, no sequence number.
LiveEvent reading(int raw, std::optional<qint64> seq = std::nullopt)
{
    return {LiveEvent::Kind::Value, raw, std::nullopt, seq};
}

// A lift-off event; its count and other fields play no part.
const LiveEvent kLiftOff{LiveEvent::Kind::NoContact, 0, std::nullopt, std::nullopt};

} // namespace

// Running statistics and the live state that each event produces.
class TestLiveReadings : public QObject
{
    Q_OBJECT

private slots:
    void statistics_data()
    {
        QTest::addColumn<QList<int>>("readings");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("sd");
        // With one reading the deviation is 0, not the result of dividing by n − 1 = 0.
        QTest::newRow("one reading") << QList<int>{1234} << 1234.0 << 1234.0 << 1234.0 << 0.0;
        // Deviations from 1001 are −1 and +1, so the squares add to 2; divided by n − 1 = 1 that
        // gives √2, where dividing by n would give 1.
        QTest::newRow("sample deviation") << QList<int>{1000, 1002} << 1000.0 << 1002.0 << 1001.0 << std::sqrt(2.0);
        // Mean 300; squares 90000 + 90000 + 0 = 180000, over n − 1 = 2 gives 90000, whose root is
        // 300, so a count of 0 is counted like any other reading.
        QTest::newRow("zero counts") << QList<int>{0, 600, 300} << 0.0 << 600.0 << 300.0 << 300.0;
    }

    void statistics()
    {
        QFETCH(QList<int>, readings);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, mean);
        QFETCH(double, sd);
        RunningStats stats;
        // No readings yield an empty optional, not a zero snapshot.
        QVERIFY(!stats.snapshot());
        for (int x : readings)
            stats.add(x);
        const StatsSnapshot snapshot = *stats.snapshot();
        QCOMPARE(snapshot.n, readings.size());
        QCOMPARE(snapshot.min, min);
        QCOMPARE(snapshot.max, max);
        QCOMPARE(snapshot.mean, mean);
        QCOMPARE(snapshot.sd, sd);
        stats.reset();
        QVERIFY(!stats.snapshot());
        // After reset, −5 becomes the maximum, so the extremes do not keep older values or start
        // from 0.
        stats.add(-5); // extremes start over too
        QCOMPARE(stats.snapshot()->max, -5.0);
    }

    // Reading, lift-off, reading: two counted, three recorded, a gap in the history.
    void liftOffStaysOutOfStatistics()
    {
        LiveReadings live;
        live.startRecording(100);
        QVERIFY(live.handle(reading(1000), 101));
        // handle returns true while a recording is running, for a lift-off as well.
        QVERIFY(live.handle(kLiftOff, 102));
        QCOMPARE(live.state().value, 1000); // the last reading stays, greyed
        QVERIFY(!live.state().contact);
        QCOMPARE(live.state().stats->n, 1);
        QVERIFY(live.handle(reading(1004), 103));
        QVERIFY(live.state().contact);
        QCOMPARE(live.state().stats->n, 2);
        QCOMPARE(live.state().stats->mean, 1002.0);
        QCOMPARE(live.recording()->count, 3);
        // The lift-off leaves a null entry in the history, so the gap stays visible between the
        // two readings.
        QCOMPARE(live.state().historyValue(), (QVariantList{1000, QVariant::fromValue(nullptr), 1004}));

        const RecordedLive recorded = *live.stopRecording();
        QCOMPARE(recorded.startedAt, 100);
        QCOMPARE(recorded.points, (QList<LivePoint>{{101, 1000}, {102, std::nullopt}, {103, 1004}}));
        QVERIFY(!live.recording());
        // A second stop has no recording left and gives an empty optional.
        QVERIFY(!live.stopRecording());
        QVERIFY(!live.handle(reading(1), 104)); // not recorded any more
    }

    void historyKeepsTheLast300()
    {
        LiveReadings live;
        for (int i = 0; i < 301; ++i)
            live.handle(reading(i), i);
        QCOMPARE(live.state().history.size(), 300);
        // Reading 0 was pushed out when the 301st arrived, while the statistics still count all
        // 301.
        QCOMPARE(live.state().history.first().v, 1);
        QCOMPARE(live.state().history.last().v, 300);
        QCOMPARE(live.state().stats->n, 301);
    }

    void missedReadings()
    {
        LiveReadings live;
        // Numbers 5, 6 and 9: the jump from 6 to 9 means 7 and 8 were missed, so 2.
        for (qint64 seq : {5, 6, 9})
            live.handle(reading(1000, seq), 0);
        QCOMPARE(live.state().missed, 2);
        live.handle(reading(1000, 3), 0); // an older number adds nothing and becomes the previous one
        live.handle(reading(1000), 0);    // neither does an unnumbered reading
        // The previous number is now 3, not 5, since the unnumbered reading did not change it; the
        // jump from 3 to 5 adds the missing 4, giving 3.
        live.handle(reading(1000, 5), 0);
        QCOMPARE(live.state().missed, 3);

        live.resetStats(); // clears the count but keeps the numbering
        live.handle(reading(1000, 7), 0);
        // The previous number is still 5, so 7 counts the missing 6 and nothing before the reset.
        QCOMPARE(live.state().missed, 1);
        live.begin(); // a new listening period forgets it
        live.handle(reading(1000, 20), 0);
        // After begin there is no previous number, so 20 counts no gap.
        QCOMPARE(live.state().missed, 0);
    }

    void parametersAndReset()
    {
        LiveReadings live;
        const LiveParams first{5920, 1, 0};
        const LiveParams second{6000, 3, 1};
        // A Cfg event sets the parameters and nothing else.
        live.handle({LiveEvent::Kind::Cfg, 0, first, std::nullopt}, 1);
        QCOMPARE(live.state().params, first);
        QVERIFY(live.state().history.isEmpty()); // a change of parameters is no reading
        live.handle(reading(800), 2);
        QCOMPARE(live.state().params, first); // kept when the reading has none
        live.handle({LiveEvent::Kind::Value, 900, second, std::nullopt}, 3);
        QCOMPARE(live.state().params, second);

        // Clears the statistics and the history, but keeps the last value, the contact and the
        // parameters.
        live.resetStats();
        QVERIFY(!live.state().stats);
        QVERIFY(live.state().history.isEmpty());
        QCOMPARE(live.state().value, 900);
        QVERIFY(live.state().contact);
        QCOMPARE(live.state().params, second);

        live.startRecording(5);
        // Returns to the default state and also ends the running recording.
        live.clear();
        QVERIFY(live.state() == LiveState());
        QVERIFY(!live.recording());
    }
};

QTEST_GUILESS_MAIN(TestLiveReadings)
#include "tst_livereadings.moc"
