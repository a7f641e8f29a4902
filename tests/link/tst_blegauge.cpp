// SPDX-License-Identifier: MIT
#include "blegauge.h"
#include "bleprofile.h"

#include <QTest>

// Recognising gauges by their advertised names, and what the menu shows of them.
class TestBleGauge : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the accepted shape: an uppercase "VG-" prefix followed by a model number, then
    // whitespace of any kind and length, then exactly five serial digits with nothing after.
    // Whitespace around the whole name is dropped. A lowercase prefix, "VG-" with no number, four
    // or six digits, or extra text are all rejected.
    void parseGaugeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model"); // empty: not a gauge
        QTest::addColumn<QString>("sn");
        QTest::newRow("model and serial") << "VG-100 12345" << "VG-100" << "12345";
        QTest::newRow("leading and trailing spaces") << "  VG-7 01234 " << "VG-7" << "01234";
        QTest::newRow("tab between") << "VG-100\t12345" << "VG-100" << "12345";
        QTest::newRow("several spaces") << "VG-100   12345" << "VG-100" << "12345";
        QTest::newRow("four-digit serial") << "VG-100 1234" << "" << "";
        QTest::newRow("six-digit serial") << "VG-100 123456" << "" << "";
        QTest::newRow("no space") << "VG-10012345" << "" << "";
        QTest::newRow("other prefix") << "XG-100 12345" << "" << "";
        QTest::newRow("lower case model") << "vg-100 12345" << "" << "";
        QTest::newRow("model without number") << "VG- 12345" << "" << "";
        QTest::newRow("trailing text") << "VG-100 12345 x" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    void parseGaugeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, sn);
        const auto parsed = ::parseGaugeName(name);
        // has_value must match whether a model is expected, so each rejected row also shows that
        // no partial result is returned.
        QCOMPARE(parsed.has_value(), !model.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->model, model);
            QCOMPARE(parsed->sn, sn);
        }
    }

    // A gauge is labelled from its parsed name as model, a middle dot, then "SN" and the serial.
    // This is why the tab and spaces in the second row vanish. Any other name is shown as is, and
    // an empty name falls back to "BLE".
    void bleLabel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("gauge") << "VG-100 12345" << "VG-100 · SN 12345";
        QTest::newRow("gauge with spaces") << " VG-100\t12345 " << "VG-100 · SN 12345";
        QTest::newRow("other device") << "JDY-23" << "JDY-23";
        QTest::newRow("no name") << "" << "BLE";
    }

    void bleLabel()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(::bleLabel(name), label);
    }

    // The rows sit on both sides of each boundary: -65 and stronger is Strong, -66 down to -80 is
    // Medium, and -81 and weaker is Weak.
    void signalStrength_data()
    {
        QTest::addColumn<int>("rssi");
        QTest::addColumn<SignalStrength>("strength");
        QTest::newRow("-40") << -40 << SignalStrength::Strong;
        QTest::newRow("-65") << -65 << SignalStrength::Strong;
        QTest::newRow("-66") << -66 << SignalStrength::Medium;
        QTest::newRow("-80") << -80 << SignalStrength::Medium;
        QTest::newRow("-81") << -81 << SignalStrength::Weak;
    }

    void signalStrength()
    {
        QFETCH(int, rssi);
        QFETCH(SignalStrength, strength);
        QCOMPARE(::signalStrength(rssi), strength);
    }

    // bleUuid puts a 16-bit value into the Bluetooth base UUID in lowercase hyphenated form, so
    // 0x2A becomes 0000002a-0000-1000-8000-00805f9b34fb. The first profile uses one characteristic
    // for both notify and write, writes with response, and caps a piece at 244 bytes.
    void radioModuleProfile()
    {
        QCOMPARE(bleUuid(0xFFE0), QStringLiteral("0000ffe0-0000-1000-8000-00805f9b34fb"));
        QCOMPARE(bleUuid(0x2A), QStringLiteral("0000002a-0000-1000-8000-00805f9b34fb"));
        const BleProfile &jdy = bleProfiles().constFirst();
        QCOMPARE(jdy.name, QStringLiteral("JDY-23"));
        QCOMPARE(jdy.service, bleUuid(0xFFE0));
        QCOMPARE(jdy.notify, bleUuid(0xFFE1));
        QCOMPARE(jdy.write, bleUuid(0xFFE1));
        QVERIFY(jdy.withResponse);
        QCOMPARE(jdy.maxChunk, 244);
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The moc include below is needed
// because this Q_OBJECT class is declared in the .cpp.
QTEST_GUILESS_MAIN(TestBleGauge)
#include "tst_blegauge.moc"
