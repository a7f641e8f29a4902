// SPDX-License-Identifier: MIT
#include "linkerrors.h"
#include "listenerset.h"
#include "localization.h"
#include "virtualclock.h"

#include <QTest>
#include <memory>

// Lets the data column hold a base-class pointer, so each row can carry a different error type.
Q_DECLARE_METATYPE(std::shared_ptr<AppError>)

// The shared pieces every layer of the link stands on: listener sets, the
// error texts, and time.
class TestLinkBasics : public QObject
{
    Q_OBJECT

private slots:
    // A listener removed during notify still lets the rest of that round run, and one added during
    // notify is first called in the next round; in the second round "second" adds yet another late
    // listener, which again is not called in that round.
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
        // Calling the Remover again, after its listener is gone, must do nothing.
        removeFirst(); // twice is harmless
    }

    // The Remover is called after its ListenerSet has been destroyed; the test expects that call
    // to return normally.
    void removerOutlivesItsSet()
    {
        Remover remove;
        {
            ListenerSet<> set;
            remove = set.add([] {});
        }
        remove();
    }

    // Each failure reads in the interface language of the moment it is shown,
    // whatever the language was when it was raised; the gauge's own words stay.
    void errorMessages_data()
    {
        QTest::addColumn<std::shared_ptr<AppError>>("error");
        // The expected texts are in the same order as the languages in the loop of errorMessages.
        QTest::addColumn<QStringList>("expected"); // uk, en, ru
        // Wraps a copy of the concrete error in a pointer to the base, so message() is reached
        // through AppError and still gives the subclass's text.
        const auto row = [](const char *name, auto error, QStringList texts) {
            QTest::newRow(name) << std::shared_ptr<AppError>(std::make_shared<decltype(error)>(error)) << texts;
        };
        row("timeout", TimeoutError("version"),
            {"Прилад не відповів на \"version\"", "The device did not answer \"version\"", "Прибор не ответил на \"version\""});
        row("disconnected", DisconnectedError(),
            {"З’єднання з приладом закрито", "The connection to the device is closed", "Соединение с прибором закрыто"});
        row("unknown", UnknownDeviceError(),
            {"Пристрій не відповідає як товщиномір VG", "The device does not answer like a VG thickness gauge",
             "Устройство не отвечает как толщиномер VG"});
        row("crc", BinCrcError("metr_read"),
            {"metr_read: CRC mismatch", "metr_read: CRC mismatch",
             "metr_read: контрольная сумма CRC не совпадает"});
        row("cancelled", CancelledError(), {"Оновлення скасовано", "The update was cancelled", "Обновление отменено"});
        row("port closed", TransportError(portClosedText()), {"Порт закрито", "The port is closed", "Порт закрыт"});
        // A text that comes from the host is recognised and translated when it is a known one; any
        // other text, such as the system's own, passes through unchanged in every language.
        row("host: port closed", hostTransportError("Порт закрито"), {"Порт закрито", "The port is closed", "Порт закрыт"});
        row("host: unplugged", hostTransportError("Пристрій відключено"),
            {"Пристрій відключено", "The device was disconnected", "Устройство отключено"});
        row("host: system's text", hostTransportError("Input/output error"),
            {"Input/output error", "Input/output error", "Input/output error"});
        row("bluetooth dropped", TransportError(bluetoothDroppedText()),
            {"Зв'язок Bluetooth розірвано", "The Bluetooth link was broken", "Связь Bluetooth разорвана"});
        // The gauge's command, code and detail make up the message, with the detail in parentheses
        // only when there is one; none of it is translated.
        row("device", DeviceError("prj_delete", "not_found", "P1"),
            {"prj_delete: not_found (P1)", "prj_delete: not_found (P1)", "prj_delete: not_found (P1)"});
        row("device bare", DeviceError("msc", "busy", std::nullopt), {"msc: busy", "msc: busy", "msc: busy"});
    }

    void errorMessages()
    {
        QFETCH(std::shared_ptr<AppError>, error);
        QFETCH(QStringList, expected);
        QStringList shown;
        // The language is switched between calls on one and the same error object, so the text
        // must be worked out at each call, not when the error was made.
        for (const char *language : {"uk", "en", "ru"}) {
            setLocale(QString::fromLatin1(language));
            shown.append(error->message());
        }
        // Puts the language back before the comparison, because a failing QCOMPARE returns at once
        // and would leave later tests in "ru".
        setLocale(QStringLiteral("uk"));
        QCOMPARE(shown, expected);
    }

    // advance(29999) fires the 500 ms timer and the repeating one at 5000, 10000 and 15000, where
    // its third tick stops it; the 30000 ms timer waits for the last millisecond, after which no
    // timer is left.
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

    // A coroutine run on the virtual clock sleeps 130000 ms of clock time; the 5000 ms bound on
    // the real timer shows the clock jumps instead of waiting.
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
