// SPDX-License-Identifier: MIT
// Setting the gauge's clock to the PC's against the in-process virtual gauge, in virtual time.
#include "apperror.h"
#include "gaugeclock.h"
#include "gaugeconnection.h"

#include <QTest>

namespace {

// Parses a local time with milliseconds in the one fixed format the rows below use; text in any
// other shape gives an invalid QDateTime, and the row then fails.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

class TestGaugeClock : public QObject
{
    Q_OBJECT

private slots:
    // The PC time read when sending, and the whole seconds sent: that time plus 500 ms.
    void setsThePcTime_data()
    {
        QTest::addColumn<QDateTime>("pcStart");
        QTest::addColumn<QDateTime>("pcAtSending");
        QTest::addColumn<QDateTime>("sent");
        QTest::newRow("during the day") << at("2026-03-11 10:15:30.200") << at("2026-03-11 10:15:30.200") << at("2026-03-11 10:15:30.000");
        QTest::newRow("fraction carries to the next second")
            << at("2026-03-11 10:15:30.600") << at("2026-03-11 10:15:30.600") << at("2026-03-11 10:15:31.000");
        QTest::newRow("just over 3 s before midnight")
            << at("2026-03-11 23:59:56.999") << at("2026-03-11 23:59:56.999") << at("2026-03-11 23:59:57.000");
        // From 23:59:57.000 on, the send waits in virtual time until past midnight. The last PC
        // read is then 00:00:00.300, and 300 + 500 ms floors to 00:00:00. At 23:59:56.999, one
        // millisecond earlier, the time is sent at once: 56.999 + 0.5 floors to 57.
        QTest::newRow("3 s before midnight waits") << at("2026-03-11 23:59:57.000") << at("2026-03-12 00:00:00.300") << at("2026-03-12 00:00:00.000");
        QTest::newRow("23:59:58 waits") << at("2026-03-11 23:59:58.000") << at("2026-03-12 00:00:00.300") << at("2026-03-12 00:00:00.000");
        // The same wait across a year boundary: 59.900 is inside the last three seconds, so the
        // time sent is the new year's first second.
        QTest::newRow("the last moment of the year waits")
            << at("2026-12-31 23:59:59.900") << at("2027-01-01 00:00:00.300") << at("2027-01-01 00:00:00.000");
    }

    void setsThePcTime()
    {
        QFETCH(QDateTime, pcStart);
        QFETCH(QDateTime, pcAtSending);
        QFETCH(QDateTime, sent);
        GaugeConnection rig;
        const qint64 start = rig.clock.now();
        QDateTime lastRead;
        // The PC clock runs on from pcStart as virtual time passes. lastRead keeps the last value
        // read, which must be the moment of sending.
        const WallClock pcNow = [&] { return lastRead = pcStart.addMSecs(rig.clock.now() - start); };

        // setGaugeClockToPc returns the time it sent, as a QDateTime.
        QCOMPARE(rig.clock.run(setGaugeClockToPc(rig.connection, rig.clock, pcNow)), sent);
        QCOMPARE(lastRead, pcAtSending);
        // The gauge then reports the time sent.
        QCOMPARE(rig.clock.run(rig.connection.readTime()), sent.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    }

    void failsWithoutAConnection()
    {
        GaugeConnection rig;
        rig.clock.run(rig.connection.disconnect());
        const WallClock pcNow = [] { return at("2026-03-11 10:15:30.000"); };
        // With the link gone, the call throws AppError rather than returning a time.
        QVERIFY_THROWS_EXCEPTION(AppError, rig.clock.run(setGaugeClockToPc(rig.connection, rig.clock, pcNow)));
    }
};

QTEST_GUILESS_MAIN(TestGaugeClock)
#include "tst_gaugeclock.moc"
