// SPDX-License-Identifier: MIT
#include "blescan.h"
#include "fakeblecentral.h"
#include "hostbletransport.h"
#include "linkerrors.h"
#include "virtualclock.h"

#include <QTest>

namespace {

using Device = BleCentral::Device;

// Keeps only the addresses, in list order, so a whole report, including its ordering, can be
// compared in one step.
QStringList addressesOf(const QList<BleGauge> &gauges)
{
    QStringList addresses;
    for (const BleGauge &gauge : gauges)
        addresses.append(gauge.address);
    return addresses;
}

// Each fixture has its own virtual clock and a fake central bound to it, so scan steps arrive only
// as the test runs or advances that clock.
struct Fixture
{
    VirtualClock clock;
    FakeBleCentral central{clock};

    // Runs findBleGauge and answers the gauge's name and address, or nothing.
    std::optional<std::pair<QString, QString>> find(std::optional<QString> serialId, QString address)
    {
        // clock.run drives the search coroutine to its end on virtual time. A null transport means
        // no gauge was found.
        const TransportPtr transport = clock.run(findBleGauge(central, clock, std::move(serialId), std::move(address)));
        if (!transport)
            return std::nullopt;
        // A found transport is treated as a HostBleTransport, and the pair returned is its
        // advertised name and its label.
        const auto ble = std::dynamic_pointer_cast<HostBleTransport>(transport);
        return std::make_pair(ble->name(), ble->label());
    }
};

} // namespace

// Scanning for gauges, the connection menu's entries, and finding a lost gauge again.
class TestBleScan : public QObject
{
    Q_OBJECT

private slots:
    // Every report lists the gauges seen so far, strongest first; other devices are left out.
    void scanListsGaugesStrongestFirst()
    {
        Fixture f;
        // The report at 500 ms holds one gauge, and the step at 1500 ms repeats it with five more
        // devices. "Headphones" is not a gauge name, "" is empty and "VG-100 4444" has four serial
        // digits. That leaves B2 (-50), C3 (-65) and A1 (-80), in that order.
        f.central.addScanStep(500, {{"A1", "VG-100 11111", -80}});
        f.central.addScanStep(1500,
                              {{"A1", "VG-100 11111", -80}, {"B2", "VG-100 22222", -50}, {"XX", "Headphones", -30},
                               {"C3", " VG-200 33333 ", -65}, {"D4", "", -40}, {"E5", "VG-100 4444", -45}});
        QList<QStringList> reports;
        QList<BleGauge> last;
        f.clock.run(scanGauges(f.central, [&](const QList<BleGauge> &gauges) {
            reports.append(addressesOf(gauges));
            last = gauges;
        }));
        // The scan is still running right after it starts. Advancing 5000 ms shows that it stops
        // by itself within that window.
        QVERIFY(f.central.isScanning());
        f.clock.advance(5000);
        QVERIFY(!f.central.isScanning());
        QCOMPARE(reports, (QList<QStringList>{{"A1"}, {"B2", "C3", "A1"}}));
        // The advertised name keeps its spaces, while model and serial come from the trimmed
        // parse.
        QCOMPARE(last[1].name, QStringLiteral(" VG-200 33333 "));
        QCOMPARE(last[1].model, QStringLiteral("VG-200"));
        QCOMPARE(last[1].sn, QStringLiteral("33333"));
        QCOMPARE(last[1].rssi, -65);
    }

    void scanThatCannotStartFails()
    {
        Fixture f;
        // With scanError set the fake refuses to start, and scanGauges throws a TransportError
        // carrying the same text.
        f.central.scanError = QStringLiteral("Bluetooth is off");
        try {
            f.clock.run(scanGauges(f.central, [](const QList<BleGauge> &) {}));
            QFAIL("the scan started");
        } catch (const TransportError &error) {
            QCOMPARE(error.message(), QStringLiteral("Bluetooth is off"));
        }
    }

    void findBleGauge_data()
    {
        QTest::addColumn<QList<Device>>("devices");
        QTest::addColumn<QString>("serialId"); // empty: none asked for
        QTest::addColumn<QString>("found");    // the name; empty: nothing
        QTest::newRow("same serial at a new address")
            << QList<Device>{{"NEW", "VG-100 12345", -70}} << "12345" << "VG-100 12345";
        QTest::newRow("old address without a serial match")
            << QList<Device>{{"OLD", "VG-100 54321", -70}} << "12345" << "VG-100 54321";
        // A serial match wins over the old address even when its signal is weaker. The old address
        // wins only when no serial is asked for, or when nothing matches the serial. A device at
        // the old address counts only if its name parses as a gauge.
        QTest::newRow("serial match before address match")
            << QList<Device>{{"OLD", "VG-100 54321", -50}, {"NEW", "VG-100 12345", -90}} << "12345" << "VG-100 12345";
        QTest::newRow("no serial asked, old address")
            << QList<Device>{{"NEW", "VG-100 12345", -50}, {"OLD", "VG-100 54321", -90}} << "" << "VG-100 54321";
        QTest::newRow("old address, but not a gauge name") << QList<Device>{{"OLD", "JDY-23", -50}} << "12345" << "";
        QTest::newRow("neither") << QList<Device>{{"NEW", "VG-100 99999", -50}} << "12345" << "";
    }

    void findBleGauge()
    {
        QFETCH(QList<Device>, devices);
        QFETCH(QString, serialId);
        QFETCH(QString, found);
        // The single report at 1200 ms either gives a match at once or is passed over, and then
        // the search gives up when its window ends at 6000 ms. "OLD" is the last known address in
        // every row.
        Fixture f;
        f.central.addScanStep(1200, devices);
        const auto result = f.find(serialId.isEmpty() ? std::nullopt : std::optional(serialId), "OLD");
        QCOMPARE(result ? result->first : QString(), found);
        // Found at the report, or given up when the window closed.
        QCOMPARE(f.clock.now(), found.isEmpty() ? 6000 : 1200);
        // Whatever the outcome, the scan is stopped exactly once and no timer is left pending.
        QCOMPARE(f.central.stopScanCount(), 1);
        QVERIFY(!f.central.isScanning());
        QVERIFY(!f.clock.hasTimers());
    }

    void findBleGaugeAnswersNullWhenTheScanCannotStart()
    {
        Fixture f;
        f.central.scanError = QStringLiteral("Bluetooth is off");
        // A scan that cannot start makes findBleGauge answer null instead of throwing, and no
        // virtual time passes.
        QVERIFY(!f.find("12345", "OLD"));
        QCOMPARE(f.clock.now(), 0);
    }

    void candidateOpensAndReconnects()
    {
        Fixture f;
        // The fields are, in order: address, advertised name, model, serial and RSSI.
        const BleGauge gauge{"C8:FD:19:00:00:01", "VG-100 12345", "VG-100", "12345", -62};
        // The menu entry's id is "ble:" followed by the address, its label is the bleLabel form,
        // it has no detail line, it is marked likely and it carries the RSSI.
        const DeviceCandidate candidate = bleCandidate(f.central, f.clock, gauge);
        QCOMPARE(candidate.id, QStringLiteral("ble:C8:FD:19:00:00:01"));
        QCOMPARE(candidate.label, QStringLiteral("VG-100 · SN 12345"));
        QVERIFY(!candidate.detail);
        QVERIFY(candidate.likely);
        QCOMPARE(candidate.rssi, std::optional<int>(-62));

        // open() gives a BLE transport with the entry's label. As checked below, opening it does
        // not yet connect the device at that address.
        const TransportPtr opened = f.clock.run(candidate.open());
        QCOMPARE(opened->kind(), TransportKind::Ble);
        QCOMPARE(opened->label(), candidate.label);
        QVERIFY(!f.central.isConnected(gauge.address));

        // Without a serial id asked for, the gauge's own is looked for.
        f.central.addScanStep(300, {{"C8:FD:19:00:00:99", "VG-100 12345", -70}});
        const TransportPtr found = f.clock.run(candidate.reconnect(std::nullopt));
        QVERIFY(found);
        QCOMPARE(std::dynamic_pointer_cast<HostBleTransport>(found)->name(), QStringLiteral("VG-100 12345"));
        // Asking for another serial finds no match, so reconnect answers null.
        QVERIFY(!f.clock.run(candidate.reconnect(QStringLiteral("77777"))));
    }
};

QTEST_GUILESS_MAIN(TestBleScan)
#include "tst_blescan.moc"
