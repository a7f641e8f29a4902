// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "hostcommands.h"
#include "portdescription.h"
#include "serialcommands.h"
#include "serialstate.h"

#include <QtTest>

// Checks how serial_list turns a PortDescription into a port record, and which ports it leaves
// out.
class SerialListTest : public QObject
{
    Q_OBJECT

private slots:
    void portRecordMapsByKind_data();
    void portRecordMapsByKind();
    void listAnswersRecordsWithEveryKey();
};

void SerialListTest::portRecordMapsByKind_data()
{
    QTest::addColumn<PortDescription>("port");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QVariantMap>("record");

    // A null QVariant stands for a field absent from the record.
    const QVariant null;
    QTest::newRow("usb with every string")
        << PortDescription{"ttyACM0", "/dev/ttyACM0", 0x0483, 0x5740, "Gauge", "Maker", "A1B2"} << true
        << QVariantMap{{"path", "/dev/ttyACM0"}, {"vid", 0x0483},       {"pid", 0x5740},
                       {"product", "Gauge"},     {"manufacturer", "Maker"}, {"serialNumber", "A1B2"}};
    // A vendor id alone is enough to list a port as USB. The missing pid and strings become nulls.
    QTest::newRow("usb without strings")
        << PortDescription{"ttyUSB0", "/dev/ttyUSB0", 0x1a86, std::nullopt, {}, {}, {}} << true
        << QVariantMap{{"path", "/dev/ttyUSB0"}, {"vid", 0x1a86},      {"pid", null},
                       {"product", null},        {"manufacturer", null}, {"serialNumber", null}};
    // rfcomm0 has no USB ids but is still listed, with product "Bluetooth" in place of its own
    // strings.
    QTest::newRow("bluetooth")
        << PortDescription{"rfcomm0", "/dev/rfcomm0", std::nullopt, std::nullopt, "ignored", "ignored", "ignored"}
        << true
        << QVariantMap{{"path", "/dev/rfcomm0"}, {"vid", null},         {"pid", null},
                       {"product", "Bluetooth"}, {"manufacturer", null}, {"serialNumber", null}};
    // A port with neither USB ids nor a known kind is left out.
    QTest::newRow("built-in uart") << PortDescription{"ttyS0", "/dev/ttyS0", std::nullopt, std::nullopt, {}, {}, {}}
                                   << false << QVariantMap{};
    // Leaving a port out does not depend on its strings.
    QTest::newRow("unknown with strings")
        << PortDescription{"ttyAMA0", "/dev/ttyAMA0", std::nullopt, std::nullopt, "PL011", "ARM", {}} << false
        << QVariantMap{};
}

void SerialListTest::portRecordMapsByKind()
{
    QFETCH(PortDescription, port);
    QFETCH(bool, listed);
    QFETCH(QVariantMap, record);

    const auto actual = portRecord(port);
    QCOMPARE(actual.has_value(), listed);
    if (!listed)
        return;
    // Both key lists are sorted, so this requires the same key set.
    QCOMPARE(actual->keys(), record.keys());
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        const QVariant value = actual->value(it.key());
        // Nullness must match for each key. The failure message names the key.
        QVERIFY2(value.isNull() == it.value().isNull(), qPrintable(it.key()));
        // Values are compared as strings, so a numeric vid matches whatever integer type
        // portRecord stores.
        if (!it.value().isNull())
            QCOMPARE(value.toString(), it.value().toString());
    }
}

// No hardware here: the list may be empty, but whatever it holds has the record shape.
void SerialListTest::listAnswersRecordsWithEveryKey()
{
    SerialState state;
    HostCommands commands;
    // The same setup the serial commands test uses: state first, then the commands installed into
    // the host.
    installSerialCommands(commands, state);

    const QVariant result = awaitTask(commands.invoke(QStringLiteral("serial_list"), {}));
    QCOMPARE(result.typeId(), QMetaType::QVariantList);
    // Listed in sorted order because QVariantMap::keys() returns them that way.
    const QStringList keys{"manufacturer", "path", "pid", "product", "serialNumber", "vid"};
    for (const QVariant &record : result.toList())
        QCOMPARE(record.toMap().keys(), keys);
}

QTEST_GUILESS_MAIN(SerialListTest)
#include "tst_seriallist.moc"
