// SPDX-License-Identifier: MIT
// The device badge's and details panel's texts: the rules over hand-made records,
// and the summary following a virtual gauge's connection, in virtual time.
#include "gaugeconnection.h"
#include "devicesummary.h"
#include "localization.h"

#include <QSignalSpy>
#include <QTest>

// Registers std::optional<DeviceInfo> with Qt's meta-type system so rows_data can declare it as a
// QTest column and rows can QFETCH it.
Q_DECLARE_METATYPE(std::optional<DeviceInfo>)

namespace {

// "chg=charging chg_lim=500" as a record; nothing for an empty text.
std::optional<V2Fields> periph(const QString &text)
{
    // An empty text means no peripheral record at all, not an empty one; the "no charger record"
    // and "no record" rows depend on this.
    if (text.isEmpty())
        return std::nullopt;
    V2Fields fields;
    // Splits on single spaces, so "chg=charging chg_lim=500" gives the pairs "chg=charging" and
    // "chg_lim=500".
    for (const QString &pair : text.split(u' ')) {
        const qsizetype eq = pair.indexOf(u'=');
        // The key is the text before the first '=' and the value everything after it, so
        // "chg_lim=500" (eq 7) stores key "chg_lim" with value "500".
        fields.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return fields;
}

// The rows as "label: value" lines.
QStringList rowLines(const QVariantList &rows)
{
    QStringList lines;
    for (const QVariant &row : rows)
        lines.append(row.toMap().value("label").toString() + ": " + row.toMap().value("value").toString());
    return lines;
}

// A protocol-1 identity in app mode with model, serial and firmware set; cliVersion, hwVersion and
// bootVersion stay empty unless a test row sets them.
DeviceIdentity v1App()
{
    DeviceIdentity identity;
    identity.mode = QStringLiteral("app");
    identity.protocol = 1;
    identity.device = QStringLiteral("VG-100");
    identity.serialId = QStringLiteral("01234");
    identity.fwVersion = QStringLiteral("1.4");
    return identity;
}

DeviceInfo v2Info()
{
    // Only the CLI and proto versions are set here; rows_data adds storage, battery and drive
    // fields per row.
    DeviceInfo info;
    info.cli = QStringLiteral("2.1");
    info.proto = QStringLiteral("2");
    return info;
}

// A simulated link plus a DeviceSummary over its connection manager. Declaration order matters:
// link comes first, so it exists before the reference members bind to its parts and before summary
// is built from connection.
struct Rig
{
    explicit Rig(SimOptions options = {})
        : link(std::move(options))
        , summary(connection)
    {
        // Settling here lets the manager read the gauge's first replies, so a new Rig already has
        // a badge and rows to inspect.
        settle();
    }

    // Lets the manager read what the gauge sent.
    void settle() { link.settle(); }

    // battery and accessory are nested maps in the badge; a null entry converts to an empty map,
    // so reading a key from it gives an invalid QVariant instead of failing.
    QVariantMap badge() const { return summary.badge().toMap(); }
    QVariantMap battery() const { return badge().value("battery").toMap(); }
    QVariantMap accessory() const { return badge().value("accessory").toMap(); }

    GaugeConnection link;
    // These references give the tests short names for the link's clock, manager and gauge; they
    // are valid for as long as the Rig exists.
    VirtualClock &clock = link.clock;
    ConnectionManager &connection = link.connection;
    std::shared_ptr<VirtualGauge> &gauge = link.gauge;
    DeviceSummary summary;
};

} // namespace

class TestDeviceSummary : public QObject
{
    Q_OBJECT

private slots:
    // init runs before every test function, so a locale switched by one test, such as
    // followsTheConnection, does not carry over into the next.
    void init() { setLocale(QStringLiteral("en")); }

    // Together the rows pin the icon choice: chg=charging gives "charging" even at 15%; otherwise
    // 15 and 19 give "low", 20 and 50 give "half", and 80 gives "full". So "half" starts at 20.
    void battery_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("millivolts"); // 0: not reported
        QTest::addColumn<QString>("periph");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("warn");
        QTest::addColumn<QString>("tooltip");
        // While charging, a low level neither warns nor shows the low icon; the tooltip instead
        // notes that the reading runs high.
        QTest::newRow("low while charging") << 15 << 0 << "chg=charging chg_lim=none" << "charging" << false
                                            << "Battery 15%, charging (the reading is high while charging)";
        // A reported voltage appears only in the tooltip: 3700 gives "(3700 mV)". A low level
        // warns only when the battery is not charging.
        QTest::newRow("low, not charging") << 15 << 3700 << "chg=ready" << "low" << true << "Battery 15% (3700 mV)";
        QTest::newRow("low, no charger record") << 19 << 0 << "" << "low" << true << "Battery 19%";
        QTest::newRow("half") << 20 << 0 << "chg=ready" << "half" << false << "Battery 20%";
        QTest::newRow("full by level") << 80 << 0 << "chg=ready" << "full" << false << "Battery 80%";
        // chg=done shows the full icon and the "charged" text even at 60%, and the 4100 mV reading
        // is left out of the tooltip.
        QTest::newRow("done") << 60 << 4100 << "chg=done" << "full" << false << "Battery charged (60%)";
        // chg_lim=500 adds a second tooltip line, separated by a newline; the first row's
        // chg_lim=none adds nothing.
        QTest::newRow("limited current: second line")
            << 50 << 0 << "chg=charging chg_lim=500" << "charging" << false
            << "Battery 50%, charging (the reading is high while charging)\n"
               "Weak power source: charge current limited to 500 mA";
        // A charger fault sets warn and appends its description, but the icon still follows the
        // level: 90% gives "full".
        QTest::newRow("charger fault") << 90 << 4100 << "chg=thermal" << "full" << true
                                       << "Battery 90%. Charging: charger overheated";
        QTest::newRow("charger silent warns") << 50 << 0 << "chg=i2c_err" << "half" << true
                                              << "Battery 50%. Charging: charger does not respond";
        // config_lost is described to the user but, unlike thermal and i2c_err, it does not warn.
        QTest::newRow("settings rewritten, no warning") << 50 << 0 << "chg=config_lost" << "half" << false
                                                        << "Battery 50%. Charging: charger settings were reset, the device is writing them again";
        // A charger state with no known description is shown as its raw text after "Charging: ".
        QTest::newRow("unknown state is its own text") << 50 << 0 << "chg=warming" << "half" << false
                                                       << "Battery 50%. Charging: warming";
    }

    void battery()
    {
        QFETCH(int, percent);
        QFETCH(int, millivolts);
        QFETCH(QString, periph);
        // Zero millivolts becomes nullopt ("not reported"). ::periph names the free function,
        // because the local QString fetched as periph hides it.
        const QVariantMap battery = DeviceSummary::batteryOf(percent, millivolts ? std::optional(millivolts) : std::nullopt,
                                                             ChargeState::from(::periph(periph)));
        QCOMPARE(battery.value("percent").toInt(), percent);
        QTEST(battery.value("icon").toString(), "icon");
        QTEST(battery.value("warn").toBool(), "warn");
        QTEST(battery.value("tooltip").toString(), "tooltip");
    }

    // light, pyro and emi map to their own icons, and fault maps to "warning" with warn set.
    // acc_name replaces the built-in name, but it cannot make an unrecognised connection kind show
    // up.
    void accessory_data()
    {
        QTest::addColumn<QString>("periph");
        QTest::addColumn<QString>("name"); // empty: no accessory
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("warn");
        QTest::newRow("flashlight") << "conn=periph_light" << "Flashlight" << "flashlight" << false;
        QTest::newRow("own name") << "conn=periph_pyro acc_name=PT-3" << "PT-3" << "thermometer" << false;
        QTest::newRow("generic") << "conn=periph_emi" << "EMI transducer" << "accessory" << false;
        QTest::newRow("fault") << "conn=periph_fault" << "Accessory fault" << "warning" << true;
        QTest::newRow("outside the eight") << "conn=periph_probe acc_name=X" << "" << "" << false;
        QTest::newRow("nothing plugged") << "conn=none chg=ready" << "" << "" << false;
        QTest::newRow("no record") << "" << "" << "" << false;
    }

    void accessory()
    {
        QFETCH(QString, periph);
        QFETCH(QString, name);
        const QVariant accessory = DeviceSummary::accessoryOf(::periph(periph));
        // A null accessory must line up with an empty expected name; those rows end here, because
        // there are no fields left to check.
        QCOMPARE(accessory.isNull(), name.isEmpty());
        if (name.isEmpty())
            return;
        QCOMPARE(accessory.toMap().value("name").toString(), name);
        QTEST(accessory.toMap().value("icon").toString(), "icon");
        QTEST(accessory.toMap().value("warn").toBool(), "warn");
        // The tooltip is built from the shown name, so a custom acc_name such as PT-3 also reaches
        // the tooltip.
        QCOMPARE(accessory.toMap().value("tooltip").toString(), "Accessory: " + name);
    }

    // The expected row order is Model, SN, Board revision, Firmware, Bootloader, Protocol,
    // Storage, Battery, Charging and USB drive. A row appears only when its data is present, and
    // v1 devices get no v2 rows.
    void rows_data()
    {
        QTest::addColumn<DeviceIdentity>("identity");
        QTest::addColumn<std::optional<DeviceInfo>>("info");
        QTest::addColumn<QString>("periph");
        QTest::addColumn<QStringList>("lines");

        // Each identity is built by an immediately invoked lambda that edits a copy of v1App, so
        // no row affects another.
        QTest::newRow("v1 with a CLI version")
            << [] { DeviceIdentity i = v1App(); i.cliVersion = "1.3"; i.hwVersion = "2"; return i; }()
            << std::optional<DeviceInfo>() << ""
            << QStringList{"Model: VG-100", "SN: 01234", "Board revision: 2", "Firmware: 1.4", "Protocol: CLI v1.3"};
        // A cleared model or serial still gets its row, shown as an em dash; without a CLI
        // version, a v1 protocol reads "1.x".
        QTest::newRow("v1 without: 1.x, dashes")
            << [] { DeviceIdentity i = v1App(); i.device.clear(); i.serialId.clear(); i.bootVersion = "0.9"; return i; }()
            << std::optional<DeviceInfo>() << ""
            << QStringList{"Model: \u2014", "SN: \u2014", "Firmware: 1.4", "Bootloader: 0.9", "Protocol: 1.x"};
        // In bootloader mode the list ends at the Bootloader row: no Firmware row (its version is
        // cleared) and no Protocol row.
        QTest::newRow("bootloader")
            << [] { DeviceIdentity i = v1App(); i.mode = "bootloader"; i.fwVersion.clear(); i.bootVersion = "0.9"; return i; }()
            << std::optional<DeviceInfo>() << ""
            << QStringList{"Model: VG-100", "SN: 01234", "Bootloader: 0.9"};
        // Storage is given in 1024-byte units: 1536 of 2048 bytes gives "1.5 KB free of 2.0 KB".
        // 3700 mV gives "3.70 V", and chg_lost=2 appends the reset count.
        QTest::newRow("v2, everything")
            << [] { DeviceIdentity i = v1App(); i.protocol = 2; return i; }()
            << std::optional([] { DeviceInfo f = v2Info(); f.fsTotal = 2048; f.fsFree = 1536; f.bat = 77; f.batMv = 3700; f.msc = true; return f; }())
            << "chg=charging chg_lim=500 chg_lost=2"
            << QStringList{"Model: VG-100", "SN: 01234", "Firmware: 1.4", "Protocol: v2 (CLI 2.1, proto 2)",
                           "Storage: 1.5 KB free of 2.0 KB", "Battery: 77% \u00b7 3.70 V",
                           "Charging: charging \u00b7 current limited to 500 mA \u00b7 charger settings were reset: 2",
                           "USB drive for PC: on"};
        // Below 1024 the storage is shown in bytes, and the unset fsFree reads as 0. With no batMv
        // there is no voltage, chg_lim=none and chg_lost=0 add nothing, and "ready" reads "not
        // charging".
        QTest::newRow("v2, no limit, nothing lost, no storage")
            << [] { DeviceIdentity i = v1App(); i.protocol = 2; return i; }()
            << std::optional([] { DeviceInfo f = v2Info(); f.fsTotal = 512; f.bat = 5; return f; }())
            << "chg=ready chg_lim=none chg_lost=0"
            << QStringList{"Model: VG-100", "SN: 01234", "Firmware: 1.4", "Protocol: v2 (CLI 2.1, proto 2)",
                           "Storage: 0 B free of 512 B", "Battery: 5%", "Charging: not charging", "USB drive for PC: off"};
    }

    void rows()
    {
        QFETCH(DeviceIdentity, identity);
        QFETCH(std::optional<DeviceInfo>, info);
        QFETCH(QString, periph);
        QTEST(rowLines(DeviceSummary::rowsOf(identity, info, ChargeState::from(::periph(periph)))), "lines");
    }

    // Missing identity fields read "?" on the badge; bootloader mode says so.
    void badgeTexts()
    {
        DeviceIdentity identity = v1App();
        identity.serialId.clear();
        // With neither info nor charge state, the battery and accessory entries are null rather
        // than empty maps.
        QVariantMap badge = DeviceSummary::badgeOf(identity, std::nullopt, std::nullopt);
        // Outside bootloader mode the bootloader text is empty; the tests below switch the mode
        // and fill in the version.
        QCOMPARE(badge.value("bootloader").toString(), QString());
        QCOMPARE(badge.value("model").toString(), "VG-100");
        QCOMPARE(badge.value("serial").toString(), "SN ?");
        QCOMPARE(badge.value("fw").toString(), "FW 1.4");
        QVERIFY(badge.value("battery").isNull());
        QVERIFY(badge.value("accessory").isNull());

        identity.mode = QStringLiteral("bootloader");
        QCOMPARE(DeviceSummary::badgeOf(identity, std::nullopt, std::nullopt).value("bootloader").toString(), "Bootloader v?");
        identity.bootVersion = QStringLiteral("0.9");
        QCOMPARE(DeviceSummary::badgeOf(identity, std::nullopt, std::nullopt).value("bootloader").toString(), "Bootloader v0.9");
    }

    // The summary follows the connection: the gauge's battery, charger and
    // accessory events, the language, and the end of the connection.
    void followsTheConnection()
    {
        Rig rig;
        // A connected gauge in app mode can be refreshed; bootloaderGauge checks the opposite
        // case.
        QVERIFY(rig.summary.canRefresh());
        QCOMPARE(rig.badge().value("model").toString(), "VG-100");
        // The test expects the virtual gauge to start out charging with no accessory.
        QCOMPARE(rig.battery().value("icon").toString(), "charging");
        QVERIFY(rig.badge().value("accessory").isNull());
        const QStringList lines = rowLines(rig.summary.rows());
        QVERIFY2(lines.contains("Charging: charging"), qPrintable(lines.join(" | ")));
        QVERIFY(lines.contains("Protocol: v2 (CLI 2.1, proto 2)"));
        // The percentage and the voltage come from the simulation, so only their shape is checked:
        // whole percent, volts with two decimals.
        QVERIFY(QRegularExpression("^Battery: \\d+% \u00b7 \\d\\.\\d\\d V$").match(lines.filter("Battery:").value(0)).hasMatch());

        rig.gauge->setAccessory(QStringLiteral("periph_light"));
        rig.gauge->setCharger(QStringLiteral("charging"), QStringLiteral("500"));
        // Gauge changes reach the summary only after settle lets the manager read them.
        rig.settle();
        QCOMPARE(rig.accessory().value("icon").toString(), "flashlight");
        QVERIFY(rig.battery().value("tooltip").toString().endsWith("\nWeak power source: charge current limited to 500 mA"));

        rig.gauge->setCharger(QStringLiteral("fault"));
        rig.settle();
        QVERIFY(rig.battery().value("warn").toBool());

        // The spy is created right before the locale switch, so the count covers only that switch:
        // exactly one changed emission.
        QSignalSpy changed(&rig.summary, &DeviceSummary::changed);
        setLocale(QStringLiteral("uk"));
        QCOMPARE(changed.count(), 1);
        // The accessory name is looked up again under the new language through the "periph." key
        // plus the connection kind.
        QCOMPARE(rig.accessory().value("name").toString(), translate("periph.periph_light"));
        QVERIFY(rig.accessory().value("name").toString() != "Flashlight");

        // clock.run drives the disconnect in virtual time until it finishes. After that the badge
        // is null, the rows are empty and refresh is refused.
        rig.clock.run(rig.connection.disconnect());
        QVERIFY(rig.summary.badge().isNull());
        QVERIFY(rig.summary.rows().isEmpty());
        QVERIFY(!rig.summary.canRefresh());
    }

    // A gauge in its bootloader: the badge says so, and nothing can be refreshed.
    void bootloaderGauge()
    {
        SimOptions options;
        options.firmware = SimOptions::Firmware::Bootloader;
        Rig rig(options);
        // The bootloader version comes from the simulation, so only the prefix is checked.
        QVERIFY(rig.badge().value("bootloader").toString().startsWith("Bootloader v"));
        QVERIFY(!rig.summary.canRefresh());
        // Exactly one Bootloader row is expected among the rows.
        QVERIFY(rowLines(rig.summary.rows()).filter("Bootloader: ").size() == 1);
    }
};

// Runs the tests under a QCoreApplication, since no GUI is needed.
QTEST_GUILESS_MAIN(TestDeviceSummary)

#include "tst_devicesummary.moc"
