// SPDX-License-Identifier: MIT
#include "localization.h"
#include "settingkeys.h"

#include <QTest>

// Registers std::optional<QString> with the meta-type system so that QTest::addColumn and QFETCH
// can carry the optional columns of the checkSettings and typedLimit tables.
Q_DECLARE_METATYPE(std::optional<QString>)

// The gauge settings' key table and groups, the check of one value and of a change
// against the current settings, and the millimetre field's reading.
class TestSettingKeys : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole class, so every message compared below is the English text.
    void initTestCase() { setLocale(QStringLiteral("en")); }

    // Every key shown exactly once, by the group its row names; every text key in
    // each dictionary.
    void groupsCoverTheTable()
    {
        QStringList shown;
        QStringList textKeys;
        for (const SettingGroup &group : settingGroups()) {
            for (const QString &key : group.keys) {
                // findSettingKey yields a pointer; QVERIFY2 stops the test with the key's name
                // before a null row could be dereferenced.
                const SettingKey *row = findSettingKey(key);
                QVERIFY2(row, qPrintable(key));
                QCOMPARE(row->group, group.id);
                textKeys << row->labelKey;
            }
            shown << group.keys;
            textKeys << group.titleKey;
            // A note is optional per group; only groups that name one add it to the keys each
            // dictionary must hold.
            if (!group.noteKey.isEmpty())
                textKeys << group.noteKey;
        }
        // The table has exactly 20 rows, so adding or removing a key means changing this count and
        // listing the key in one group.
        QCOMPARE(settingKeys().size(), 20);
        QCOMPARE(shown.size(), settingKeys().size());
        // Every shown key was found in the table, the counts match and the set drops no duplicate,
        // so each table key is listed exactly once.
        QCOMPARE(QSet(shown.begin(), shown.end()).size(), shown.size());

        // A language with no compiled dictionary gets an empty map from value(), so every one of
        // its text keys fails and is named.
        const auto dictionaries = Localization::compiledDictionaries();
        for (const QString &language : Localization::languages()) {
            for (const QString &key : textKeys)
                QVERIFY2(dictionaries.value(language).contains(key), qPrintable(language + u' ' + key));
        }
    }

    void isValidSetting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("enum listed") << "lang" << "ru" << true;
        QTest::newRow("enum unlisted") << "lang" << "de" << false;
        // Listed values are compared as exact strings: "mm" is listed, "MM" is not.
        QTest::newRow("enum is case-sensitive") << "unit" << "MM" << false;
        QTest::newRow("enum of digits, listed") << "disc" << "1" << true;
        QTest::newRow("enum of digits, not listed") << "disc" << "0" << false;
        QTest::newRow("bool 0") << "sound" << "0" << true;
        QTest::newRow("bool 1") << "ble" << "1" << true;
        QTest::newRow("bool 2") << "tol" << "2" << false;
        QTest::newRow("int lower end") << "brightness" << "1" << true;
        QTest::newRow("int upper end") << "brightness" << "5" << true;
        QTest::newRow("int below") << "brightness" << "0" << false;
        QTest::newRow("int above") << "led" << "11" << false;
        QTest::newRow("zero allowed") << "light" << "0" << true;
        // The millimetre keys accept 0 to 65535; one more is rejected.
        QTest::newRow("mm upper end") << "tolmax" << "65535" << true;
        QTest::newRow("mm above") << "tolmax" << "65536" << false;
        // Twenty digits do not fit in 64 bits; the value must be rejected rather than wrapped into
        // range.
        QTest::newRow("digits beyond 64 bits") << "diffbase" << "99999999999999999999" << false;
        // Only plain ASCII digits pass: leading zeros are fine, but any sign, point, space, empty
        // text or other script's digit fails.
        QTest::newRow("leading zeros") << "shutdown" << "007" << true;
        QTest::newRow("plus sign") << "shutdown" << "+3" << false;
        QTest::newRow("minus zero") << "light" << "-0" << false;
        QTest::newRow("decimal point") << "theme" << "2.0" << false;
        QTest::newRow("space") << "theme" << " 2" << false;
        QTest::newRow("empty") << "ascanrange" << "" << false;
        QTest::newRow("non-ASCII digit") << "ascanrange" << QString(QChar(0x0663)) << false;
        QTest::newRow("unknown key") << "volume" << "1" << false;
    }

    void isValidSetting()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // The :: prefix reaches the free function, which the slot of the same name would otherwise
        // hide.
        QTEST(::isValidSetting(key, value), "valid");
    }

    void checkSettings_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QVariantMap>("current");
        QTest::addColumn<std::optional<QString>>("reported");
        // Current settings with the lower limit at 900 and the upper at 1100.
        const QVariantMap limits{{"tolmin", "900"}, {"tolmax", "1100"}};
        const std::optional<QString> none;
        QTest::newRow("valid") << QVariantMap{{"sound", "1"}} << limits << none;
        QTest::newRow("invalid value") << QVariantMap{{"sound", "2"}} << limits << std::optional<QString>("sound");
        QTest::newRow("absent value") << QVariantMap{{"led", QVariant()}} << limits << std::optional<QString>("led");
        QTest::newRow("unknown key") << QVariantMap{{"volume", "1"}} << limits << std::optional<QString>("volume");
        // The map iterates "tolmin" before "unit", yet "unit" is reported, so every value is
        // checked on its own before the two limits are compared.
        QTest::newRow("first bad key before the order")
            << QVariantMap{{"tolmin", "1200"}, {"unit", "cm"}} << limits << std::optional<QString>("unit");
        QTest::newRow("lower above upper") << QVariantMap{{"tolmin", "1101"}} << limits << std::optional<QString>("tolmin");
        // An order fault names "tolmin" even when the upper limit is the key that changed: 899 is
        // below the current 900.
        QTest::newRow("upper below lower") << QVariantMap{{"tolmax", "899"}} << limits << std::optional<QString>("tolmin");
        QTest::newRow("equal limits") << QVariantMap{{"tolmin", "1100"}} << limits << none;
        // As text "900" sorts after "1000", so passing here shows the limits are compared as
        // numbers: 900 <= 1000.
        QTest::newRow("compared as numbers") << QVariantMap{{"tolmin", "900"}} << QVariantMap{{"tolmax", "1000"}} << none;
        QTest::newRow("both changed, crossed")
            << QVariantMap{{"tolmin", "2000"}, {"tolmax", "1500"}} << limits << std::optional<QString>("tolmin");
        // Changed values replace current ones before the comparison: new 100 and 200 put right the
        // current crossed 900 and 500.
        QTest::newRow("both changed, put right")
            << QVariantMap{{"tolmin", "100"}, {"tolmax", "200"}} << QVariantMap{{"tolmin", "900"}, {"tolmax", "500"}} << none;
        // With no upper limit in either map there is nothing to compare, so 5000 passes.
        QTest::newRow("upper limit not reported") << QVariantMap{{"tolmin", "5000"}} << QVariantMap() << none;
    }

    void checkSettings()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QVariantMap, current);
        QTEST(::checkSettings(changes, current), "reported");
    }

    // A limit typed in the millimetre field, read and then checked against the stored
    // upper limit of 11.00 mm.
    void typedLimit_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("raw");
        QTest::addColumn<std::optional<QString>>("message");
        const std::optional<QString> none;
        const std::optional<QString> order("The lower limit cannot exceed the upper one.");
        const std::optional<QString> invalid("Invalid value.");
        // Either decimal separator is read; the result is hundredths of a millimetre as text: 10,5
        // becomes 1050.
        QTest::newRow("decimal comma") << "tolmin" << "10,5" << std::optional<QString>("1050") << none;
        QTest::newRow("above the upper limit") << "tolmin" << "12" << std::optional<QString>("1200") << order;
        QTest::newRow("upper below the lower") << "tolmax" << "8,99" << std::optional<QString>("899") << order;
        // 11.006 becomes 1100.6 hundredths and is rounded to 1101, which is still above 1100 but
        // not below the lower 900.
        QTest::newRow("rounded to hundredths") << "tolmax" << "11.006" << std::optional<QString>("1101") << none;
        QTest::newRow("range end") << "diffbase" << "655.35" << std::optional<QString>("65535") << none;
        // Reading does not range-check: 655.36 reads as 65536 and only validateSetting rejects it.
        QTest::newRow("beyond the range") << "diffbase" << "655.36" << std::optional<QString>("65536") << invalid;
        // 70000 is both out of range and above the upper limit; the range message wins, so the
        // range is checked before the order.
        QTest::newRow("out of range lower limit") << "tolmin" << "700" << std::optional<QString>("70000") << invalid;
        QTest::newRow("negative") << "diffbase" << "-1" << none << none;
        QTest::newRow("letters") << "diffbase" << "abc" << none << none;
        QTest::newRow("infinite") << "diffbase" << "inf" << none << none;
        QTest::newRow("empty") << "diffbase" << "" << none << none;
    }

    void typedLimit()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, raw);
        QFETCH(std::optional<QString>, message);
        QCOMPARE(readMillimetres(text), raw);
        // Only text that reads to a value is validated; unreadable rows expect no value and no
        // message.
        if (raw) {
            const QVariantMap current{{"tolmin", "900"}, {"tolmax", "1100"}};
            QCOMPARE(validateSetting(key, *raw, current), message);
        }
    }

    void validateOtherKeys()
    {
        // An empty settings map is enough for keys that take no part in the limit comparison.
        QCOMPARE(validateSetting(QStringLiteral("brightness"), QStringLiteral("3"), {}), std::nullopt);
        QCOMPARE(validateSetting(QStringLiteral("brightness"), QStringLiteral("9"), {}), QStringLiteral("Invalid value."));
        // An unknown key gets the same generic message as a bad value.
        QCOMPARE(validateSetting(QStringLiteral("volume"), QStringLiteral("1"), {}), QStringLiteral("Invalid value."));
    }
};

QTEST_GUILESS_MAIN(TestSettingKeys)
#include "tst_settingkeys.moc"
