#include "linkerrors.h"
#include "listenerset.h"
#include "virtualclock.h"

#include <QTest>

// The shared pieces every layer of the link stands on: listener sets, the
// error texts, and time.
class TestLinkBasics : public QObject
{
    Q_OBJECT

private slots:
    void listenerMayRemoveItselfDuringNotify()
    {
        ListenerSet<int> set;
        QList<QString> calls;
        Remover removeFirst;
        removeFirst = set.add([&](int n) {
            calls.append(QStringLiteral("first %1").arg(n));
            removeFirst();
        });
        set.add([&](int n) {
            calls.append(QStringLiteral("second %1").arg(n));
            set.add([&](int m) { calls.append(QStringLiteral("late %1").arg(m)); });
        });
        set.notify(1);
        QCOMPARE(calls, (QList<QString>{"first 1", "second 1"}));
        calls.clear();
        set.notify(2);
        QCOMPARE(calls, (QList<QString>{"second 2", "late 2"}));
        removeFirst(); // twice is harmless
    }

    void removerOutlivesItsSet()
    {
        Remover remove;
        {
            ListenerSet<> set;
            remove = set.add([] {});
        }
        remove();
    }

    void errorMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("timeout") << TimeoutError("version").message() << "Прилад не відповів на \"version\"";
        QTest::newRow("disconnected") << DisconnectedError().message() << "З’єднання з приладом закрито";
        QTest::newRow("unknown") << UnknownDeviceError().message() << "Пристрій не відповідає як товщиномір VG";
        QTest::newRow("device") << DeviceError("prj_delete", "not_found", "P1").message() << "prj_delete: not_found (P1)";
        QTest::newRow("device bare") << DeviceError("msc", "busy", std::nullopt).message() << "msc: busy";
        QTest::newRow("crc") << BinCrcError("metr_read").message() << "metr_read: CRC mismatch";
    }

    void errorMessages()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(message, expected);
    }

    void virtualTimeRunsTimersInOrder()
    {
        VirtualClock clock;
        QList<int> fired;
        ClockTimer late(clock), early(clock), repeating(clock);
        late.start(30000, [&] { fired.append(30000); });
        early.start(500, [&] { fired.append(500); });
        int ticks = 0;
        repeating.startRepeating(5000, [&] {
            if (++ticks == 3)
                repeating.stop();
        });
        clock.advance(29999);
        QCOMPARE(fired, QList<int>{500});
        QCOMPARE(ticks, 3);
        clock.advance(1);
        QCOMPARE(fired, (QList<int>{500, 30000}));
        QVERIFY(!clock.hasTimers());
    }

    void sleepTakesNoRealTime()
    {
        VirtualClock clock;
        QElapsedTimer real;
        real.start();
        clock.run([&]() -> QCoro::Task<> {
            co_await clock.sleep(130000);
        }());
        QCOMPARE(clock.now(), 130000);
        QVERIFY(real.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(TestLinkBasics)
#include "tst_linkbasics.moc"
