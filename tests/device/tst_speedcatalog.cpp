// SPDX-License-Identifier: MIT
#include "speedcatalog.h"

#include <QTest>

namespace {

// Builds a fixture row with the velocity in v and false in the last field. The name is decoded as
// UTF-8 so the Cyrillic name and the degree sign survive, while the id and category are read as
// Latin-1.
SpeedRow row(const char *id, const char *cat, const char *name, int v)
{
    return {QString::fromLatin1(id), QString::fromLatin1(cat), QString::fromUtf8(name), v, false};
}

// A gauge's list with categories out of display order, two keys the program does not
// know, a name holding 59 and velocities that hold 59 in the middle.
const QList<SpeedRow> &fixture()
{
    // A function-local static is built once on the first call and shared by every test.
    // pickerMatches copies it into its own list before appending rows, so the shared rows stay
    // unchanged.
    static const QList<SpeedRow> rows = {
        row("11", "ferum", "Carbon steel", 5920),
        row("31", "ceramic", "Alumina", 10520),
        row("1", "custom", "Custom 1", 5900),
        row("12", "ferum", "Stainless steel", 5740),
        row("21", "other", "Lead", 2160),
        row("41", "plastic", "Grade 59 polymer", 2459),
        row("22", "other", "Water (20 °C)", 1480),
        row("32", "ceramic", "Glass ceramic", 5890),
        row("13", "ferum", "СТАЛЬ 45", 5930),
    };
    return rows;
}

// Keeps the rows' order, so a comparison against ids checks order as well as membership.
QStringList ids(const QList<SpeedRow> &rows)
{
    QStringList list;
    for (const SpeedRow &row : rows)
        list << row.id;
    return list;
}

} // namespace

// The velocity list's search, its grouping by category and the picker's matches.
class TestSpeedCatalog : public QObject
{
    Q_OBJECT

private slots:
    // Trace of "59": 5920, 5900 and 5930 start with 59, and "Grade 59 polymer" matches by name.
    // 5890 has 59 only in the middle and 5740 not at all, so rows 32 and 12 stay out. In the same
    // way "920" misses 5920, and "105" reaches the five-digit 10520.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("velocity prefix or name") << "59" << QStringList{"11", "1", "41", "13"};
        QTest::newRow("trimmed, any case") << "  STEEL " << QStringList{"11", "12"};
        QTest::newRow("non-latin name, lower case") << "сталь" << QStringList{"13"};
        QTest::newRow("velocity is a prefix, not a part") << "920" << QStringList{};
        QTest::newRow("five digits") << "105" << QStringList{"31"};
        QTest::newRow("punctuation in a name") << "(20" << QStringList{"22"};
    }

    // Both lists are sorted before comparing, so only the set of matched rows is checked here, not
    // the group order; groupsInDisplayOrder checks the order.
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        QStringList matched;
        // The rows of every returned group are pooled; grouping itself is left to the other tests.
        for (const SpeedCatalog::Group &group : SpeedCatalog(fixture()).groups(query, {}, {}))
            matched << ids(group.rows);
        std::sort(matched.begin(), matched.end());
        std::sort(found.begin(), found.end());
        QCOMPARE(matched, found);
    }

    // Known categories first in their fixed order, unknown keys after them by first
    // appearance; each group keeps the gauge's order and shows only when it has matches.
    void groupsInDisplayOrder()
    {
        const SpeedCatalog catalog(fixture());
        // The six known keys come first in their fixed order, then ceramic and plastic in the
        // order their first rows appear (row 31 before row 41).
        QCOMPARE(catalog.categories(), (QStringList{"custom", "ferum", "alumin", "cuprum", "titan", "other", "ceramic", "plastic"}));

        const QList<SpeedCatalog::Group> all = catalog.groups(QString(), {}, {});
        QStringList cats;
        for (const SpeedCatalog::Group &group : all)
            cats << group.cat;
        // alumin, cuprum and titan have no rows in the fixture, so they produce no group even with
        // an empty query.
        QCOMPARE(cats, (QStringList{"custom", "ferum", "other", "ceramic", "plastic"}));
        QCOMPARE(ids(all[1].rows), (QStringList{"11", "12", "13"}));
        QCOMPARE(ids(all[3].rows), (QStringList{"31", "32"}));

        // "59" matches rows 11, 1, 41 and 13, which fall into custom, ferum and plastic. That
        // gives three groups, with ferum second, holding 11 and 13 in the gauge's order.
        const QList<SpeedCatalog::Group> found = catalog.groups(QStringLiteral("59"), {}, {});
        QCOMPARE(found.size(), 3);
        QCOMPARE(found[1].cat, QStringLiteral("ferum"));
        QCOMPARE(ids(found[1].rows), (QStringList{"11", "13"}));
        QVERIFY(catalog.groups(QStringLiteral("nothing like it"), {}, {}).isEmpty());
    }

    void openGroups_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("currentCat");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("closed");
        QTest::addColumn<QStringList>("open");
        QTest::newRow("only the current entry's") << "" << "ferum" << QStringList{} << QStringList{} << QStringList{"ferum"};
        QTest::newRow("none without a current entry") << "" << "" << QStringList{} << QStringList{} << QStringList{};
        // The user's choices outrank the current entry: ferum is closed even though it is the
        // current category, and other is opened.
        QTest::newRow("the user's choices") << "" << "ferum" << QStringList{"other"} << QStringList{"ferum"}
                                            << QStringList{"other"};
        // "e" matches rows in ferum, other, ceramic and plastic, and every one of those groups is
        // open, including ferum, which the user had closed.
        QTest::newRow("all while a query is typed") << "e" << "ferum" << QStringList{} << QStringList{"ferum", "other"}
                                                    << QStringList{"ferum", "other", "ceramic", "plastic"};
        QTest::newRow("a blank query is none") << "  " << "custom" << QStringList{} << QStringList{} << QStringList{"custom"};
    }

    void openGroups()
    {
        QFETCH(QString, query);
        QFETCH(QString, currentCat);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, closed);
        QFETCH(QStringList, open);
        // Closed categories are inserted after opened ones, and QHash::insert replaces, so a key
        // in both lists ends up closed.
        QHash<QString, bool> choices;
        for (const QString &cat : opened)
            choices.insert(cat, true);
        for (const QString &cat : closed)
            choices.insert(cat, false);
        QStringList shownOpen;
        for (const SpeedCatalog::Group &group : SpeedCatalog(fixture()).groups(query, currentCat, choices)) {
            if (group.open)
                shownOpen << group.cat;
        }
        // The expected list is in display order, so this also checks that open groups keep their
        // group order.
        QCOMPARE(shownOpen, open);
    }

    // At most eight, in the gauge's order; nothing before a query is typed.
    void pickerMatches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blank") << "   " << QStringList{};
        QTest::newRow("59") << "59" << QStringList{"11", "1", "41", "13"};
        // Trace of "5": 5920, 5900, 5740, "Grade 59", 5890, 5930, "Titanium 5" and "VT5" make
        // eight matches. "VT5-1" would be the ninth and is cut, while 10520 and the other rows
        // hold no leading 5 in the velocity and no 5 in the name.
        QTest::newRow("cut at eight") << "5" << QStringList{"11", "1", "12", "41", "32", "13", "51", "52"};
    }

    void pickerMatches()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        QList<SpeedRow> rows = fixture();
        // Three extra titan rows push the matches for "5" one past the limit of eight.
        rows << row("51", "titan", "Titanium 5", 6070) << row("52", "titan", "VT5", 6100) << row("53", "titan", "VT5-1", 6150);
        QCOMPARE(ids(SpeedCatalog(rows).pickerMatches(query)), found);
    }

    void labelKeys()
    {
        // A known category maps to a "speed.cat." key; an unknown one such as ceramic gives a null
        // QString.
        QCOMPARE(SpeedCatalog::labelKey(QStringLiteral("cuprum")), QStringLiteral("speed.cat.cuprum"));
        QCOMPARE(SpeedCatalog::labelKey(QStringLiteral("ceramic")), QString());
    }
};

QTEST_GUILESS_MAIN(TestSpeedCatalog)

#include "tst_speedcatalog.moc"
