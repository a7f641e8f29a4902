// SPDX-License-Identifier: MIT
#include "format.h"
#include "localization.h"

#include <QTest>

class TestFormat : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls cleanup after every test function. Resetting to "uk" means later tests that
    // never set a locale, such as dateTimeAppendsClock and sizes, run with the comma-decimal "uk"
    // formatting.
    void cleanup() { setLocale(QStringLiteral("uk")); }

    void fixedFollowsLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // 12.345 with two decimals is expected to round up to 12,35. The locale only changes the
        // separator: a comma for uk and ru, a point for en.
        QTest::newRow("uk comma") << "uk" << 12.345 << 2 << "12,35";
        QTest::newRow("ru comma") << "ru" << 5.0 << 1 << "5,0";
        QTest::newRow("en point") << "en" << 5.0 << 3 << "5.000";
        // Even in en, the integer part of 1234567 gets no thousands separators.
        QTest::newRow("no grouping") << "en" << 1234567.0 << 1 << "1234567.0";
        // With zero decimals, 7.6 rounds to a whole "8" and no separator is printed.
        QTest::newRow("no decimals") << "uk" << 7.6 << 0 << "8";
        QTest::newRow("negative") << "uk" << -0.25 << 2 << "-0,25";
    }

    void fixedFollowsLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        setLocale(locale);
        // setLocale changes the global localization that formatFixed reads, so each row must set
        // its own locale first.
        QCOMPARE(formatFixed(value, decimals), text);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("date");
        // An ISO date is rearranged per locale: day.month.year for uk, month/day/year for en.
        QTest::newRow("uk") << "uk" << "2026-03-07" << "07.03.2026";
        // A time part after the date is dropped.
        QTest::newRow("en") << "en" << "2026-03-07T10:00:00" << "03/07/2026";
        // Input that cannot be split into numeric year, month and day fields comes back unchanged.
        QTest::newRow("unreadable") << "uk" << "20xx-03-07" << "20xx-03-07";
        // Day 30 of February and month 13 are still rearranged. The fields are reordered as text,
        // with no calendar check.
        QTest::newRow("impossible day") << "uk" << "2024-02-30" << "30.02.2024";
        QTest::newRow("impossible month, en") << "en" << "2024-13-01" << "13/01/2024";
        // A sign inside a field makes it unreadable, so the text is returned as is.
        QTest::newRow("sign in a number") << "uk" << "2026-+3-07" << "2026-+3-07";
        QTest::newRow("short") << "uk" << "2026" << "2026";
    }

    void dates()
    {
        QFETCH(QString, locale);
        QFETCH(QString, input);
        QFETCH(QString, date);
        setLocale(locale);
        QCOMPARE(formatDate(input), date);
    }

    // No locale is set here. The output uses the uk order only because cleanup restored "uk" after
    // the previous test.
    void dateTimeAppendsClock()
    {
        QCOMPARE(formatDateTime(QStringLiteral("2026-12-13T08:05:09")), QStringLiteral("13.12.2026 08:05:09"));
    }

    // Sizes use binary units (1024 bytes per KB) and the uk decimal comma that cleanup leaves
    // active.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("below KB") << qint64(1023) << "1023 B";
        // 1024 bytes is exactly 1 KB, shown with one decimal as "1,0 KB", while 1023 stays in
        // bytes with no decimals.
        QTest::newRow("one KB") << qint64(1024) << "1,0 KB";
        QTest::newRow("KB rounds") << qint64(1536) << "1,5 KB";
        // 1048575 bytes is 1023.999 KB. It stays in KB because it is below 1048576, but rounds to
        // one decimal as "1024,0 KB".
        QTest::newRow("below MB") << qint64(1048575) << "1024,0 KB";
        // 5 MB plus 104858 bytes is 5.1000003 MB, which prints as "5,1 MB".
        QTest::newRow("MB") << qint64(5 * 1048576 + 104858) << "5,1 MB";
    }

    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatSize(bytes), text);
    }

    void stripExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        // Only the text after the last dot is removed. A dot at the very start does not count as
        // an extension, and a trailing dot is removed on its own.
        QTest::newRow("plain") << "POINTS_001.txt" << "POINTS_001";
        QTest::newRow("last dot only") << "a.b.csv" << "a.b";
        QTest::newRow("leading dot") << ".hidden" << ".hidden";
        QTest::newRow("no dot") << "README" << "README";
        QTest::newRow("trailing dot") << "name." << "name";
    }

    void stripExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        // The :: qualifier is needed because the slot of the same name would otherwise hide the
        // free stripExtension function.
        QCOMPARE(::stripExtension(name), stem);
    }
};

QTEST_APPLESS_MAIN(TestFormat)
#include "tst_format.moc"
