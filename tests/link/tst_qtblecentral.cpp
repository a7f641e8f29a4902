// SPDX-License-Identifier: MIT
#include "linkerrors.h"
#include "qtblecentral.h"
#include "virtualclock.h"

#include <QBluetoothLocalDevice>
#include <QTest>

// The Qt Bluetooth central on a machine without an adapter: every operation
// answers at once with a plain text instead of waiting for a radio.
class TestQtBleCentral : public QObject
{
    Q_OBJECT

private slots:
    void withoutAdapterOperationsFailWithAText()
    {
        // With an adapter present the results would depend on the radio, so the test runs only on
        // machines without one.
        if (!QBluetoothLocalDevice::allDevices().isEmpty())
            QSKIP("this machine has a Bluetooth adapter");
        VirtualClock clock;
        QtBleCentral central(clock);
        // The adapter state is Unknown rather than an error.
        QCOMPARE(clock.run(central.adapterState()), BleCentral::AdapterState::Unknown);
        const QString noAdapter = QStringLiteral("Bluetooth: адаптер не знайдено");
        // Returns the TransportError's text, or "succeeded" when the task ends normally, so an
        // operation that does not fail shows up as a mismatch in the comparison.
        auto failureOf = [&clock](QCoro::Task<> task) -> QString {
            try {
                clock.run(std::move(task));
            } catch (const TransportError &error) {
                return error.message();
            }
            return QStringLiteral("succeeded");
        };
        QCOMPARE(failureOf(central.enable()), noAdapter);
        QCOMPARE(failureOf(central.scan(5000, [](const QList<BleCentral::Device> &) {})), noAdapter);
        QCOMPARE(failureOf(central.connect("C8:FD:19:00:00:01", [] {})), noAdapter);
        // Sending names the missing connection, not the missing adapter.
        QCOMPARE(failureOf(central.send("C8:FD:19:00:00:01", "ffe0", "ffe1", "x", true)), QStringLiteral("Bluetooth: пристрій не підключено"));
        // Stopping a scan and disconnecting end without throwing, even without an adapter.
        clock.run(central.stopScan());
        clock.run(central.disconnect("C8:FD:19:00:00:01"));
    }
};

QTEST_GUILESS_MAIN(TestQtBleCentral)
#include "tst_qtblecentral.moc"
