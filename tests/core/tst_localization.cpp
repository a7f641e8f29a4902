// SPDX-License-Identifier: MIT
#include "keyvaluestore.h"
#include "localization.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a deliberately incomplete set of dictionaries. uk has every key, en lacks "only.uk", and
// ru is empty, so the fallback paths can be tested.
Localization partialLocalization()
{
    // The texts use {name} placeholders that t() fills from its variable map.
    return Localization({
        {"uk", {{"about.version", "Версія {version}"}, {"only.uk", "лише українською"}, {"count", "{n} із {total}"}}},
        {"en", {{"about.version", "Version {version}"}, {"count", "{n} of {total}"}}},
        {"ru", {}},
    });
}

} // namespace

class TestLocalization : public QObject
{
    Q_OBJECT

private slots:
    // Checks the dictionaries built into the program. Every language must have exactly uk's keys,
    // no more and no fewer, and no text may be blank after trimming.
    void compiledDictionariesShareTheirKeys()
    {
        const auto dictionaries = Localization::compiledDictionaries();
        // Taking uk's keys as the reference. The set must not be empty, otherwise the equality
        // checks would pass trivially.
        const auto ukKeys = QSet<QString>(dictionaries["uk"].keyBegin(), dictionaries["uk"].keyEnd());
        QVERIFY(!ukKeys.isEmpty());
        for (const QString &id : Localization::languages()) {
            const auto keys = QSet<QString>(dictionaries[id].keyBegin(), dictionaries[id].keyEnd());
            // Both set differences must be empty. The first catches keys uk lacks, the second
            // catches keys this language lacks.
            QCOMPARE(keys - ukKeys, QSet<QString>());
            QCOMPARE(ukKeys - keys, QSet<QString>());
            for (const QString &text : dictionaries[id])
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(id));
        }
    }

    // A key given twice in a dictionary file silently keeps one of its texts.
    void dictionariesNameEachKeyOnce()
    {
        // Matches a quoted key followed by a colon at the start of any line of the resource JSON.
        // Duplicates are caught in the raw text because a parsed JSON object would already have
        // collapsed them.
        static const QRegularExpression keyAtLineStart(QStringLiteral("^\\s*\"([^\"]+)\"\\s*:"),
                                                       QRegularExpression::MultilineOption);
        for (const QString &id : Localization::languages()) {
            QFile file(QStringLiteral(":/i18n/%1.json").arg(id));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(id));
            QSet<QString> seen;
            auto keys = keyAtLineStart.globalMatch(QString::fromUtf8(file.readAll()));
            while (keys.hasNext()) {
                const QString key = keys.next().captured(1);
                // A key seen twice fails the test, with the language and key in the message.
                QVERIFY2(!seen.contains(key), qPrintable(id + QLatin1Char(' ') + key));
                seen.insert(key);
            }
            // At least one key must match, so a file that is empty or formatted differently does
            // not pass unnoticed.
            QVERIFY(!seen.isEmpty());
        }
    }

    // Translation rows. A key missing in the current language falls back to uk, and a key found
    // nowhere returns the key itself.
    void translateFallsBackAndFills_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("vars");
        QTest::addColumn<QString>("text");
        QTest::newRow("filled") << "en" << "about.version" << QVariantMap{{"version", "1.0.0"}} << "Version 1.0.0";
        // en lacks "only.uk", so the uk text is returned.
        QTest::newRow("uk fallback") << "en" << "only.uk" << QVariantMap() << "лише українською";
        // ru is empty, so every key falls back to uk. The integer 2 fills {version} as "2".
        QTest::newRow("empty dictionary") << "ru" << "about.version" << QVariantMap{{"version", 2}} << "Версія 2";
        // Placeholders with no matching variable stay as they are: only {total} is filled here.
        QTest::newRow("unknown var kept") << "en" << "count" << QVariantMap{{"total", 5}} << "{n} of 5";
        QTest::newRow("no vars untouched") << "en" << "count" << QVariantMap() << "{n} of {total}";
        // A key present in no dictionary is returned verbatim.
        QTest::newRow("missing key") << "en" << "no.such" << QVariantMap() << "no.such";
        // Numbers from the views arrive as doubles: whole ones read as integers.
        QTest::newRow("whole double") << "en" << "count" << QVariantMap{{"n", 1e6}, {"total", 1e5}}
                                      << "1000000 of 100000";
        // 9007199254740992 is 2^53 and still prints as a whole integer. A negative whole double
        // such as -3e7 prints without a fraction or exponent.
        QTest::newRow("large whole double") << "en" << "count" << QVariantMap{{"n", 9007199254740992.0}, {"total", -3e7}}
                                            << "9007199254740992 of -30000000";
        // Fractional values keep their digits, with no grouping or rounding: 0.5 and 1234567.25.
        QTest::newRow("fraction") << "en" << "count" << QVariantMap{{"n", 0.5}, {"total", 1234567.25}}
                                  << "0.5 of 1234567.25";
    }

    void translateFallsBackAndFills()
    {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QVariantMap, vars);
        QFETCH(QString, text);
        Localization localization = partialLocalization();
        localization.setLocale(locale);
        QCOMPARE(localization.t(key, vars), text);
    }

    // Choosing the starting language. A stored value wins only if it matches a known language id
    // exactly; otherwise the preferred system locales are tried in order, and "uk" is the final
    // default.
    void startLocale_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("locale");
        QTest::newRow("stored wins") << "en" << QStringList{"ru-RU"} << "en";
        // The stored "EN" does not match "en", so it is ignored. "de-DE" matches nothing and
        // "ru-RU" gives "ru".
        QTest::newRow("stored case-sensitive") << "EN" << QStringList{"de-DE", "ru-RU"} << "ru";
        QTest::newRow("second preferred") << "" << QStringList{"de-DE", "ru-RU"} << "ru";
        // Unlike the stored value, preferred locales match case-insensitively on their language
        // part: "EN-us" gives "en".
        QTest::newRow("upper-case preferred") << "" << QStringList{"EN-us"} << "en";
        // Neither an unmatched list nor an empty one yields anything, so both end at the default
        // "uk".
        QTest::newRow("none matches") << "" << QStringList{"de-DE"} << "uk";
        QTest::newRow("nothing at all") << "" << QStringList{} << "uk";
    }

    void startLocale()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, preferred);
        QFETCH(QString, locale);
        QTemporaryDir dir;
        KeyValueStore store(dir.filePath("settings.ini"));
        // An empty row value means nothing is stored, so the store is left without the key.
        if (!stored.isEmpty())
            store.write("vlm.locale", stored);
        QCOMPARE(Localization::startLocale(&store, preferred), locale);
    }

    // setLocale writes the chosen language to the attached store, and emits localeChanged only
    // when the language actually changes.
    void setLocaleStoresAndNotifies()
    {
        QTemporaryDir dir;
        KeyValueStore store(dir.filePath("settings.ini"));
        Localization localization = partialLocalization();
        localization.setStore(&store);
        QSignalSpy changed(&localization, &Localization::localeChanged);

        localization.setLocale("uk"); // the start language is stored even when unchanged
        QCOMPARE(store.read("vlm.locale"), std::optional<QString>("uk"));
        // Re-setting the current "uk" writes it but emits no signal.
        QCOMPARE(changed.count(), 0);

        localization.setLocale("ru");
        QCOMPARE(localization.locale(), "ru");
        QCOMPARE(changed.count(), 1);
        // A fresh store on the same file reads "ru", so the write reached the file and not just
        // memory.
        QCOMPARE(KeyValueStore(dir.filePath("settings.ini")).read("vlm.locale"), std::optional<QString>("ru"));

        // "de" is not a known language. It is ignored: the locale stays "ru", no signal is sent
        // and nothing new is stored.
        localization.setLocale("de");
        QCOMPARE(localization.locale(), "ru");
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLocalization)
#include "tst_localization.moc"
