// SPDX-License-Identifier: MIT
#include "localization.h"
#include "settingsform.h"

#include <QTest>

// The settings fields' texts: list options, slider and millimetre texts and the
// millimetre field's editing message.
class TestSettingsForm : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so the tests that switch the language cannot leave it
    // switched for the next one.
    void init() { setLocale(QStringLiteral("en")); }

    void options_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("texts");
        // The language options keep each name in its own language, whatever the interface
        // language.
        QTest::newRow("lang, names as written") << "lang" << QStringList{"uk", "en", "ru"}
                                                << QStringList{"Українська", "English", "Русский"};
        QTest::newRow("unit") << "unit" << QStringList{"mm", "in"} << QStringList{"mm", "inches"};
        // Option order is the table's, not sorted; the text for value n shows n decimal places: 2
        // gives "0.00".
        QTest::newRow("disc") << "disc" << QStringList{"2", "1"} << QStringList{"0.00", "0.0"};
        QTest::newRow("theme") << "theme" << QStringList{"1", "2", "3", "4"}
                               << QStringList{"Theme 1", "Theme 2", "Theme 3", "Theme 4"};
        // Value 0 reads "never"; 1 to 10 read "after n min".
        QStringList shutdown{"never"};
        for (int n = 1; n <= 10; ++n)
            shutdown << QStringLiteral("after %1 min").arg(n);
        QTest::newRow("shutdown") << "shutdown" << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}
                                  << shutdown;
        QTest::newRow("ascanrange") << "ascanrange" << QStringList{"0", "1", "2", "3", "4"}
                                    << QStringList{"10 mm", "30 mm", "100 mm", "300 mm", "500 mm"};
        // A slider key has no options, so the list comes back empty.
        QTest::newRow("not a list") << "brightness" << QStringList{} << QStringList{};
    }

    void options()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, values);
        QFETCH(QStringList, texts);
        QStringList shownValues;
        QStringList shownTexts;
        // Each option is a map with "value" and "text"; a new form is built here so that it picks
        // up the current language.
        for (const QVariant &option : SettingsForm().options(key)) {
            shownValues << option.toMap().value(QStringLiteral("value")).toString();
            shownTexts << option.toMap().value(QStringLiteral("text")).toString();
        }
        QCOMPARE(shownValues, values);
        QCOMPARE(shownTexts, texts);
    }

    // The language names stay as written; the other texts follow the interface.
    void optionsFollowTheLanguage()
    {
        setLocale(QStringLiteral("uk"));
        const QVariantList lang = SettingsForm().options(QStringLiteral("lang"));
        QCOMPARE(lang.at(1).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("English"));
        const QVariantList range = SettingsForm().options(QStringLiteral("ascanrange"));
        // The unit in the range texts is translated along with the interface.
        QCOMPARE(range.at(0).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("10 мм"));
    }

    void controls()
    {
        const SettingsForm form;
        QCOMPARE(form.control(QStringLiteral("sound")), QStringLiteral("check"));
        QCOMPARE(form.control(QStringLiteral("theme")), QStringLiteral("list"));
        QCOMPARE(form.control(QStringLiteral("light")), QStringLiteral("slider"));
        QCOMPARE(form.control(QStringLiteral("tolmin")), QStringLiteral("mm"));
        // An unknown key has no control, shown as an empty string.
        QCOMPARE(form.control(QStringLiteral("nope")), QString());
        QCOMPARE(form.minimum(QStringLiteral("led")), 1);
        // The led slider runs from 1 to 10, matching the validity check that rejects 11.
        QCOMPARE(form.maximum(QStringLiteral("led")), 10);
    }

    void sliderText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // An absent value shows an em dash rather than an empty text.
        QTest::newRow("absent") << "brightness" << QVariant() << "\u2014";
        QTest::newRow("value") << "brightness" << QVariant("3") << "3";
        // At 0 the light slider reads "off", while led at its lowest value 1 shows the plain
        // number.
        QTest::newRow("light off") << "light" << QVariant("0") << "off";
        QTest::newRow("led has no off") << "led" << QVariant("1") << "1";
    }

    void sliderText()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QTEST(SettingsForm().sliderText(key, value), "text");
    }

    void millimetresText_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // Stored hundredths are divided by 100 and shown with two decimals and the language's
        // separator: 1050 gives 10.50 in English and 10,50 in Ukrainian.
        QTest::newRow("en") << "en" << QVariant("1050") << "10.50";
        QTest::newRow("uk comma") << "uk" << QVariant("1050") << "10,50";
        QTest::newRow("zero") << "ru" << QVariant("0") << "0,00";
        // Unlike the slider text, an absent value gives an empty text.
        QTest::newRow("absent") << "en" << QVariant() << "";
    }

    void millimetresText()
    {
        QFETCH(QString, lang);
        QFETCH(QVariant, value);
        setLocale(lang);
        QTEST(SettingsForm().millimetresText(value), "text");
    }

    // The editing message over settings with the upper limit at 11 mm, and the
    // value a readable text sends.
    void editMessage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("value");
        const QString order = QStringLiteral("The lower limit cannot exceed the upper one.");
        const QString invalid = QStringLiteral("Invalid value.");
        // 12 mm reads as 1200, above the stored 1100, so the order message shows.
        QTest::newRow("above the upper limit") << "tolmin" << "12" << order << "1200";
        QTest::newRow("decimal comma") << "tolmin" << "10,5" << "" << "1050";
        // Only the upper limit is stored, so raising tolmax to 100 has no lower limit to cross.
        QTest::newRow("upper below lower") << "tolmax" << "1" << "" << "100";
        QTest::newRow("out of range") << "diffbase" << "655.36" << invalid << "65536";
        QTest::newRow("range end") << "diffbase" << "655.35" << "" << "65535";
        // Text that cannot be read shows the invalid message and sends no value.
        QTest::newRow("unreadable") << "diffbase" << "1..2" << invalid << "";
        QTest::newRow("negative") << "diffbase" << "-1" << invalid << "";
        // A blank field shows no message while it is being typed, and sends nothing.
        QTest::newRow("empty shows nothing") << "diffbase" << " " << "" << "";
    }

    void editMessage()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        const SettingsForm form;
        // Settings holding only the upper limit, 11.00 mm.
        const QVariantMap cfg{{QStringLiteral("tolmax"), QStringLiteral("1100")}};
        QTEST(form.editMessage(key, text, cfg), "message");
        // millimetresValue gives the hundredths as text, or an empty string when the text cannot
        // be read.
        QTEST(form.millimetresValue(text), "value");
    }
};

QTEST_GUILESS_MAIN(TestSettingsForm)

#include "tst_settingsform.moc"
