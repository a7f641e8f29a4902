// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "gaugerecognition.h"
#include "hostcommands.h"
#include "hosterror.h"
#include "hostserialtransport.h"
#include "serialcandidates.h"

#include <QTest>

namespace {

// A serial_list record as the host answers it; empty texts and 0 ids are null.
QVariantMap portEntry(const QString &path, int vid = 0, int pid = 0, const QString &product = {},
                      const QString &manufacturer = {}, const QString &serial = {})
{
    // Turns an empty text into a null QVariant, so `portEntry(path)` gives a record whose only
    // non-null field is the path.
    const auto text = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    // Zero turns into null, so a row cannot express a real id of 0; zero means "unknown".
    const auto id = [](int n) { return n == 0 ? QVariant() : QVariant(n); };
    // These keys are the ones `PortRecord::fromVariant` reads in `recognisesPorts`, so a record
    // built here takes the same route as one the host sends.
    return {{"path", path},           {"vid", id(vid)},
            {"pid", id(pid)},         {"product", text(product)},
            {"manufacturer", text(manufacturer)}, {"serialNumber", text(serial)}};
}

// A host whose serial_list answers the given records (pseudo-terminals are never
// listed by the system, so the list is injected), or fails with `error`.
class ListingHost
{
public:
    explicit ListingHost(QVariantList records, QString error = {})
    {
        // The handler captures copies of `records` and `error`, so each call gives the same
        // listing. A non-empty `error` makes each call throw `HostError` instead, which is what
        // `listingFailureRejectsWithTheHostText` relies on.
        commands.add(QStringLiteral("serial_list"), Runs::AtOnce, {}, [records, error](const CommandArgs &) {
            if (!error.isEmpty())
                throw HostError(error);
            return QVariant(records);
        });
    }

    // The registry passed to `listSerialCandidates` and `findSerialGauge`; `serial_list` is its
    // only command.
    HostCommands commands;
};

QString pathOf(const TransportPtr &transport)
{
    // A null transport becomes the text "none", so `findsTheGaugeAgain` can compare "nothing
    // found" and a found path in one string column.
    return transport ? transport->label() : QStringLiteral("none");
}

} // namespace

class TestGaugeRecognition : public QObject
{
    Q_OBJECT

private slots:
    void recognisesPorts_data()
    {
        QTest::addColumn<QVariantMap>("entry");
        QTest::addColumn<bool>("likely");
        // `describePort` returns an optional; the test maps its empty case to "-" so both cases
        // fit in one string column.
        QTest::addColumn<QString>("detail"); // "-" for none

        const QString path = QStringLiteral("/dev/ttyACM0");
        // Rows run from clear gauges to near misses. Maker and product strings are trimmed of
        // spaces ("VG-100" with serial 01234 gives "VG-100 · SN 01234"), and a product such as
        // "Q&R VG-7" is cut down to its model.
        QTest::newRow("maker strings with serial")
            << portEntry(path, 0x0483, 0x5741, "VG-100", "Qor", "01234") << true << "VG-100 · SN 01234";
        QTest::newRow("maker strings with spaces")
            << portEntry(path, 0, 0, " VG-100 ", " Qor ", "01234") << true << "VG-100 · SN 01234";
        QTest::newRow("combined product, any maker")
            << portEntry(path, 0x1234, 0x1, "Q&R VG-100", "Someone") << true << "VG-100";
        QTest::newRow("combined product with serial")
            << portEntry(path, 0, 0, "Q&R VG-7", {}, "54321") << true << "VG-7 · SN 54321";
        // With only the id pair 1155/22337, the detail is "VG" plus the serial. A serial of 00000
        // or one with six digits is not shown. The detail then falls back to the product, then to
        // the manufacturer, then to none.
        QTest::newRow("ids only") << portEntry(path, 1155, 22337, {}, {}, "12345") << true << "VG · SN 12345";
        QTest::newRow("ids, serial 00000, product")
            << portEntry(path, 1155, 22337, "STM32 Virtual Port", "STMicro", "00000") << true << "STM32 Virtual Port";
        QTest::newRow("ids, serial 00000, maker only")
            << portEntry(path, 1155, 22337, {}, "STMicro", "00000") << true << "STMicro";
        QTest::newRow("ids, serial 00000, no strings") << portEntry(path, 1155, 22337, {}, {}, "00000") << true << "-";
        QTest::newRow("ids, six-digit serial") << portEntry(path, 1155, 22337, {}, {}, "123456") << true << "-";
        // Matching is case-sensitive and exact. A lower-case maker or model, trailing text after
        // the model, or non-ASCII digits all make the port "other", and the raw product becomes
        // the detail.
        QTest::newRow("maker in lower case")
            << portEntry(path, 0x2341, 0x43, "VG-100", "qor", "01234") << false << "VG-100";
        QTest::newRow("model in lower case") << portEntry(path, 0, 0, "Q&R vg-100") << false << "Q&R vg-100";
        QTest::newRow("model with trailing text") << portEntry(path, 0, 0, "VG-100x", "Qor") << false << "VG-100x";
        QTest::newRow("non-ASCII digits") << portEntry(path, 0, 0, "VG-١٢", "Qor") << false << "VG-١٢";
        // The serial appears in the detail only for likely gauges; here 12345 is dropped and only
        // the product is shown.
        QTest::newRow("other device's serial is not shown")
            << portEntry(path, 0x1a86, 0x7523, "USB Serial", {}, "12345") << false << "USB Serial";
        QTest::newRow("bluetooth serial port") << portEntry("/dev/rfcomm0", 0, 0, "Bluetooth") << false << "Bluetooth";
        QTest::newRow("nothing known") << portEntry(path) << false << "-";
    }

    void recognisesPorts()
    {
        QFETCH(QVariantMap, entry);
        QFETCH(bool, likely);
        QFETCH(QString, detail);

        // The map is parsed once, so `isLikelyGauge` and `describePort` judge the very same
        // record.
        const PortRecord record = PortRecord::fromVariant(entry);
        QCOMPARE(isLikelyGauge(record), likely);
        QCOMPARE(describePort(record).value_or(QStringLiteral("-")), detail);
    }

    void listsCandidatesLikelyFirstInNaturalOrder()
    {
        // The listing is deliberately out of order and mixes gauges with other ports, so the
        // expected rows check both the grouping and the ordering.
        ListingHost host({
            portEntry("/dev/ttyUSB10", 0x1a86, 0x7523, "USB Serial"),
            portEntry("/dev/ttyACM10", 1155, 22337, {}, {}, "11111"),
            portEntry("/dev/rfcomm0", 0, 0, "Bluetooth"),
            portEntry("/dev/ttyUSB9", 0x1a86, 0x7523),
            portEntry("/dev/ttyACM9", 0, 0, "VG-100", "Qor"),
            portEntry("/dev/bus/usb/001/002", 0, 0, "Q&R VG-5"),
        });
        // `awaitTask` drives the coroutine to completion before returning, so the candidates are
        // final here.
        const QList<DeviceCandidate> candidates = awaitTask(listSerialCandidates(host.commands));

        QStringList rows;
        for (const DeviceCandidate &c : candidates)
            rows.append(QStringLiteral("%1 %2 %3 %4").arg(c.id, c.label, c.detail.value_or("-"), c.likely ? "likely" : "other"));
        // Likely candidates come before the others. Within a group, numbers compare by value
        // (ttyACM9 before ttyACM10, ttyUSB9 before ttyUSB10). The bus path is labelled "USB" and
        // comes after the tty paths of its group.
        const QStringList expected{
            "/dev/ttyACM9 /dev/ttyACM9 VG-100 likely",
            "/dev/ttyACM10 /dev/ttyACM10 VG · SN 11111 likely",
            "/dev/bus/usb/001/002 USB VG-5 likely",
            "/dev/rfcomm0 /dev/rfcomm0 Bluetooth other",
            "/dev/ttyUSB9 /dev/ttyUSB9 - other",
            "/dev/ttyUSB10 /dev/ttyUSB10 USB Serial other",
        };
        QCOMPARE(rows, expected);

        // Opening the first candidate has to produce a USB transport labelled with the port's
        // path.
        const TransportPtr transport = awaitTask(candidates.first().open());
        QVERIFY(transport);
        QCOMPARE(transport->kind(), TransportKind::Usb);
        QCOMPARE(transport->label(), QStringLiteral("/dev/ttyACM9"));
        // This candidate carries no `reconnect` value.
        QVERIFY(!candidates.first().reconnect);
    }

    void findsTheGaugeAgain_data()
    {
        QTest::addColumn<QVariantList>("ports");
        QTest::addColumn<std::optional<QString>>("serialId");
        QTest::addColumn<QString>("found");

        // ttyUSB0 also reports serial 22222 but is not a likely gauge. A search for 22222 must
        // therefore return ttyACM1 and skip the earlier non-gauge.
        const QVariantList twoWithSerials{
            portEntry("/dev/ttyUSB0", 0x1a86, 0x7523, "USB Serial", {}, "22222"),
            portEntry("/dev/ttyACM0", 1155, 22337, {}, {}, "11111"),
            portEntry("/dev/ttyACM1", 1155, 22337, {}, {}, "22222"),
        };
        QTest::newRow("serial of the second") << twoWithSerials << std::optional<QString>("22222") << "/dev/ttyACM1";
        // When every gauge reports a valid serial and none of them matches, nothing is returned,
        // not a guess.
        QTest::newRow("unknown serial, both report one") << twoWithSerials << std::optional<QString>("33333") << "none";
        // With no serial asked for, the first likely gauge in listing order is returned.
        QTest::newRow("no serial asked: the first gauge") << twoWithSerials << std::optional<QString>() << "/dev/ttyACM0";

        // ttyACM1 reports 00000, which does not count as a serial, and ttyACM2 reports none at
        // all. For an unknown serial, the first gauge without a valid serial is picked, so the
        // answer is ttyACM1 rather than ttyACM2.
        const QVariantList oneWithout{
            portEntry("/dev/ttyACM0", 1155, 22337, {}, {}, "11111"),
            portEntry("/dev/ttyACM1", 1155, 22337, {}, {}, "00000"),
            portEntry("/dev/ttyACM2", 0, 0, "VG-100", "Qor"),
        };
        QTest::newRow("unknown serial: first without a valid one")
            << oneWithout << std::optional<QString>("33333") << "/dev/ttyACM1";
        // A listing with no likely gauge yields "none" even when no serial is asked for.
        QTest::newRow("no gauge at all") << QVariantList{portEntry("/dev/ttyUSB0", 0x1a86, 0x7523)}
                                         << std::optional<QString>() << "none";
    }

    void findsTheGaugeAgain()
    {
        QFETCH(QVariantList, ports);
        QFETCH(std::optional<QString>, serialId);
        QFETCH(QString, found);

        ListingHost host(ports);
        QCOMPARE(pathOf(awaitTask(findSerialGauge(host.commands, serialId))), found);
    }

    void listingFailureRejectsWithTheHostText()
    {
        // Every `serial_list` call throws here. The loop checks both entry points against the same
        // failing host.
        ListingHost host({}, QStringLiteral("enumeration failed"));
        for (int i = 0; i < 2; ++i) {
            try {
                if (i == 0)
                    awaitTask(listSerialCandidates(host.commands));
                else
                    awaitTask(findSerialGauge(host.commands, std::nullopt));
                // Reached only if the await returned normally, which would mean the failure was
                // swallowed.
                QFAIL("no failure");
            } catch (const HostError &e) {
                // The host's text has to arrive unchanged inside a `HostError`, not wrapped in
                // another error type.
                QCOMPARE(e.message(), QStringLiteral("enumeration failed"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestGaugeRecognition)
#include "tst_gaugerecognition.moc"
