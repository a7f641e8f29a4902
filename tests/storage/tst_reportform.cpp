// SPDX-License-Identifier: MIT
#include "keyvaluestore.h"
#include "localization.h"
#include "reportform.h"

#include <QTemporaryDir>
#include <QTest>

using Limit = ReportForm::Limit;
// Registers the enum with the meta-type system, which QTest::addColumn needs for a column of this
// type.
Q_DECLARE_METATYPE(Limit::State)

class TestReportForm : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so each one starts from the "uk" locale whatever the last one
    // set.
    void cleanup() { setLocale(QStringLiteral("uk")); }

    void limitsAreReadInTheLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Limit::State>("state");
        QTest::addColumn<int>("hundredths");
        // Limits are millimetres read to hundredths, so "9,00" gives 900 and "12,35" gives 1235.
        QTest::newRow("uk comma") << "uk" << "9,00" << Limit::State::Value << 900;
        // Under uk a dot also works as the decimal sign, and surrounding blanks are trimmed.
        QTest::newRow("uk dot means the same") << "uk" << " 9.5 " << Limit::State::Value << 950;
        QTest::newRow("ru comma") << "ru" << "12,35" << Limit::State::Value << 1235;
        QTest::newRow("en dot") << "en" << "9.00" << Limit::State::Value << 900;
        // Under en the comma is the grouping sign, so "9,00" is refused rather than read as some
        // other number.
        QTest::newRow("en comma is grouping, refused") << "en" << "9,00" << Limit::State::Unreadable << 0;
        QTest::newRow("whole number") << "en" << "12" << Limit::State::Value << 1200;
        QTest::newRow("empty: no limit") << "uk" << "  " << Limit::State::Empty << 0;
        QTest::newRow("negative") << "uk" << "-1,5" << Limit::State::Negative << 0;
        // Minus zero is a value of 0, not a negative limit.
        QTest::newRow("minus zero") << "uk" << "-0" << Limit::State::Value << 0;
        QTest::newRow("letters") << "uk" << "9 мм" << Limit::State::Unreadable << 0;
        QTest::newRow("two signs") << "uk" << "9,0,0" << Limit::State::Unreadable << 0;
        QTest::newRow("exponent") << "en" << "1e3" << Limit::State::Unreadable << 0;
        QTest::newRow("absurdly thick") << "en" << "123456789" << Limit::State::Unreadable << 0;
    }

    void limitsAreReadInTheLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(Limit::State, state);
        QFETCH(int, hundredths);
        setLocale(lang);
        const Limit read = ReportForm::readLimit(text);
        QCOMPARE(read.state, state);
        if (state == Limit::State::Value)
            QCOMPARE(read.hundredths, hundredths);
        // A message comes back exactly for Negative and Unreadable; blank means no limit and is
        // not an error.
        QCOMPARE(ReportForm::limitProblem(text).isEmpty(), state == Limit::State::Value || state == Limit::State::Empty);
    }

    void minimumAboveNominalBlocks()
    {
        setLocale(QStringLiteral("en"));
        // The nominal comes first, the minimum second: a minimum 0.01 above the nominal is an
        // order error, an equal one is not.
        QCOMPARE(ReportForm::minimumProblem("9.00", "9.01"), translate("storage.report.err.order"));
        QCOMPARE(ReportForm::minimumProblem("9.00", "9"), QString());
        QCOMPARE(ReportForm::minimumProblem("", "9"), QString());
        QCOMPARE(ReportForm::minimumProblem("bad", "9"), QString()); // said under the nominal field
        QCOMPARE(ReportForm::minimumProblem("9", "-1"), translate("storage.report.err.negative"));
        QVERIFY(ReportForm::limitProblem("9,5").contains("9.00"));

        QVariantMap values{{"title", " Line 7 "}, {"date", "03/31/2026"}, {"nominal", "9.00"}, {"minimum", "9.01"},
                           {"table", "bogus"}, {"paper", "letter"}};
        // read refuses the whole map while the minimum is above the nominal.
        QVERIFY(!ReportForm::read(values));
        values["minimum"] = "7.5";
        // Once valid, the title is trimmed, the date read month-first as en writes it, the limits
        // held in hundredths and the unknown table value replaced by "auto".
        const std::optional<ReportForm::Fields> fields = ReportForm::read(values);
        QVERIFY(fields);
        QCOMPARE(fields->title, "Line 7");
        QCOMPARE(fields->date, QDate(2026, 3, 31));
        QCOMPARE(fields->nominal, 900);
        QCOMPARE(fields->minimum, 750);
        QCOMPARE(fields->table, "auto");
        QCOMPARE(fields->paper, "letter");
    }

    void datesFollowTheLanguage()
    {
        setLocale(QStringLiteral("uk"));
        QCOMPARE(ReportForm::dateProblem("31.03.2026"), QString());
        QVERIFY(!ReportForm::dateProblem("03/31/2026").isEmpty());
        QVERIFY(!ReportForm::dateProblem("31.02.2026").isEmpty());
        setLocale(QStringLiteral("en"));
        QCOMPARE(ReportForm::dateProblem("03/31/2026"), QString());
    }

    // The object and limits come back for the same project only; the inspector
    // and organisation for every project; the limits in the language of the moment.
    void remembersPerProjectAndGlobally()
    {
        QTemporaryDir dir;
        KeyValueStore settings(dir.filePath("settings.ini"));
        // The form keeps its memory in the settings file, so a second ReportForm over the same
        // file below sees what this one stored.
        ReportForm form(&settings);
        setLocale(QStringLiteral("uk"));
        const QDate today(2026, 12, 14);

        QVariantMap first = form.defaults("Line 7", "0001", today);
        // The title joins project and file name, the date is day-first as uk writes it, and unset
        // fields start empty.
        QCOMPARE(first["title"], "Line 7 — 0001");
        QCOMPARE(first["date"], "14.12.2026");
        QCOMPARE(first["inspector"], "");
        QCOMPARE(first["nominal"], "");
        QCOMPARE(first["table"], "auto");
        QCOMPARE(first["paper"], "a4");

        first.insert({{"object", "Boiler 3, east wall"}, {"inspector", "Олена Коваль"}, {"organisation", "ТОВ Контроль"},
                      {"nominal", "9,00"}, {"minimum", "7,5"}});
        // read must accept this map, since its result is dereferenced unchecked.
        form.remember("Line 7", *ReportForm::read(first));

        const QVariantMap again = ReportForm(&settings).defaults("Line 7", "0002", today);
        QCOMPARE(again["object"], "Boiler 3, east wall");
        QCOMPARE(again["inspector"], "Олена Коваль");
        QCOMPARE(again["organisation"], "ТОВ Контроль");
        QCOMPARE(again["nominal"], "9,00");
        // The minimum was stored as 750 hundredths and comes back with two decimals and the uk
        // comma: "7,50".
        QCOMPARE(again["minimum"], "7,50");

        setLocale(QStringLiteral("en"));
        // With no project name the title is the file name alone and project-bound fields are
        // empty, while the inspector carries over.
        const QVariantMap other = form.defaults("", "0003", today);
        QCOMPARE(other["title"], "0003");
        QCOMPARE(other["object"], "");
        QCOMPARE(other["nominal"], "");
        QCOMPARE(other["inspector"], "Олена Коваль");
        // The limit stored under uk is shown with the en decimal sign once the locale changes.
        QCOMPARE(form.defaults("Line 7", "0001", today)["nominal"], "9.00");
    }
};

QTEST_GUILESS_MAIN(TestReportForm)
#include "tst_reportform.moc"
