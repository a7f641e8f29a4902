// SPDX-License-Identifier: MIT
#include "chargestate.h"

#include <QMetaProperty>
#include <QTest>

namespace {

// What QML reads from the record.
QVariant gadgetProperty(const ChargeState &charge, const char *name)
{
    // The property is read through Qt's meta-object system, the path a QML binding uses, rather
    // than through C++ accessors.
    const QMetaObject &meta = ChargeState::staticMetaObject;
    return meta.property(meta.indexOfProperty(name)).readOnGadget(&charge);
}

// "null", "undefined" or the number, as a view sees a property.
QString shown(const QVariant &value)
{
    // An invalid QVariant stands for an absent value, and a null or nullptr_t one for an explicit
    // null, as QML shows undefined and null.
    if (!value.isValid())
        return QStringLiteral("undefined");
    if (value.isNull() || value.metaType() == QMetaType::fromType<std::nullptr_t>())
        return QStringLiteral("null");
    return value.toString();
}

} // namespace

// The charger's state as the service page reads it from the accessory-port record.
class TestChargeState : public QObject
{
    Q_OBJECT

private slots:
    void fromPeriphRecord_data()
    {
        QTest::addColumn<V2Fields>("periph");
        QTest::addColumn<QString>("state"); // empty: no ChargeState at all
        QTest::addColumn<QString>("limitMa");
        QTest::addColumn<QString>("lost");

        // A record without "chg" gives no ChargeState at all, even when it carries a limit.
        QTest::newRow("no charger state") << V2Fields{{"conn", "periph_led"}, {"chg_lim", "500"}} << "" << "" << "";
        QTest::newRow("charger state only") << V2Fields{{"chg", "ready"}} << "ready" << "undefined" << "undefined";
        // Only the exact lowercase "none" means no limit, which reads as null. A plain unsigned
        // decimal gives a number. Anything else leaves the field undefined, as the rows below show
        // with "5a", "-500", " 2", "" and "NONE".
        QTest::newRow("no limit") << V2Fields{{"chg", "charging"}, {"chg_lim", "none"}, {"chg_lost", "0"}}
                                  << "charging" << "null" << "0";
        QTest::newRow("limit in mA") << V2Fields{{"chg", "charging"}, {"chg_lim", "500"}, {"chg_lost", "3"}}
                                     << "charging" << "500" << "3";
        QTest::newRow("limit not a number") << V2Fields{{"chg", "done"}, {"chg_lim", "5a"}, {"chg_lost", "x1"}}
                                            << "done" << "undefined" << "undefined";
        QTest::newRow("signed or spaced numbers")
            << V2Fields{{"chg", "done"}, {"chg_lim", "-500"}, {"chg_lost", " 2"}} << "done" << "undefined"
            << "undefined";
        QTest::newRow("empty values") << V2Fields{{"chg", "sleep"}, {"chg_lim", ""}, {"chg_lost", ""}} << "sleep"
                                      << "undefined" << "undefined";
        QTest::newRow("NONE is not none") << V2Fields{{"chg", "ready"}, {"chg_lim", "NONE"}} << "ready" << "undefined"
                                          << "undefined";
    }

    void fromPeriphRecord()
    {
        QFETCH(V2Fields, periph);
        QFETCH(QString, state);
        QFETCH(QString, limitMa);
        QFETCH(QString, lost);

        const std::optional<ChargeState> charge = ChargeState::from(periph);
        QCOMPARE(charge.has_value(), !state.isEmpty());
        if (!charge)
            return;
        QCOMPARE(gadgetProperty(*charge, "state").toString(), state);
        QCOMPARE(shown(gadgetProperty(*charge, "limitMa")), limitMa);
        QCOMPARE(shown(gadgetProperty(*charge, "lost")), lost);
    }

    void noRecordNoChargeState()
    {
        // Both a missing record and an empty one give nothing.
        QVERIFY(!ChargeState::from(std::nullopt));
        QVERIFY(!ChargeState::from(V2Fields{}));
    }

    // Eight states count as faults. The match is exact and case-sensitive, so "FAULT", "" and
    // states such as "config_lost" or "i2c_err" do not.
    void faultStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("fault");
        for (const char *state :
             {"fault", "vbus_ovp", "sleep", "poor_input", "bat_ovp", "thermal", "timer", "no_battery"})
            QTest::newRow(state) << QString::fromLatin1(state) << true;
        for (const char *state : {"ready", "charging", "done", "config_lost", "i2c_err", "", "FAULT"})
            QTest::newRow(*state ? state : "empty") << QString::fromLatin1(state) << false;
    }

    void faultStates()
    {
        QFETCH(QString, state);
        QFETCH(bool, fault);
        QCOMPARE(ChargeState::isFaultState(state), fault);
        // The gadget's fault property must agree with isFaultState for the same state string.
        const auto charge = ChargeState::from(V2Fields{{"chg", state}});
        QVERIFY(charge);
        QCOMPARE(gadgetProperty(*charge, "fault").toBool(), fault);
    }
};

QTEST_GUILESS_MAIN(TestChargeState)
#include "tst_chargestate.moc"
