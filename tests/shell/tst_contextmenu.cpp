// SPDX-License-Identifier: MIT
#include "contextmenu.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

namespace {

// "a-b": items a and b with a separator ('-') between them.
QVariantList itemsOf(const QString &spelled)
{
    QVariantList items;
    // Separators become null variants, the form cleanItems treats as separators.
    for (const QChar c : spelled)
        items.append(c == u'-' ? QVariant::fromValue(nullptr) : QVariant(QString(c)));
    return items;
}

// The inverse of itemsOf: null items spell as '-', the rest as their text, so "a-b" survives the
// round trip.
QString spell(const QVariantList &items)
{
    QString spelled;
    for (const auto &item : items)
        spelled += item.isNull() ? QStringLiteral("-") : item.toString();
    return spelled;
}

} // namespace

// Table tests drive the static helpers cleanItems, placement and fitInWindow; the last three tests
// use a QJSEngine for the item arrays views pass in.
class TestContextMenu : public QObject
{
    Q_OBJECT

private slots:
    // Leading and trailing separators are dropped and runs collapse into one: "--a--b-c-" becomes
    // "a-b-c".
    void cleanItems_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no separators") << "abc" << "abc";
        QTest::newRow("leading separator") << "-ab" << "ab";
        QTest::newRow("doubled separators") << "a---b" << "a-b";
        QTest::newRow("trailing separators") << "a-b--" << "a-b";
        QTest::newRow("mixed") << "--a--b-c-" << "a-b-c";
        QTest::newRow("only separators") << "---" << "";
        QTest::newRow("empty") << "" << "";
    }

    void cleanItems()
    {
        QFETCH(QString, items);
        QFETCH(QString, expected);
        QCOMPARE(spell(ContextMenu::cleanItems(itemsOf(items))), expected);
    }

    void placement_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QRectF>("target"); // the button, the keyboard target, or the pointer as a point
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<bool>("end");
        // From a button the menu opens at its right edge 2 below its bottom, end-aligned: x 100 +
        // 30 = 130, y 40 + 24 + 2 = 66.
        QTest::newRow("button: right edge, 2 below") << "button" << QRectF(100, 40, 30, 24) << QPointF(130, 66) << true;
        // At the pointer the point itself is used, start-aligned.
        QTest::newRow("pointer") << "pointer" << QRectF(250, 180, 0, 0) << QPointF(250, 180) << false;
        // From the keyboard it opens 16 in from the target's left at its bottom: 10 + 16 = 26, 300
        // + 32 = 332; without a target it opens at the origin.
        QTest::newRow("keyboard: 16 in, at the bottom") << "keyboard" << QRectF(10, 300, 400, 32) << QPointF(26, 332) << false;
        QTest::newRow("keyboard without target") << "none" << QRectF() << QPointF(0, 0) << false;
    }

    void placement()
    {
        QFETCH(QString, from);
        QFETCH(QRectF, target);
        QFETCH(QPointF, at);
        QFETCH(bool, end);
        ContextMenu::Placement placed;
        // "none" calls the keyboard placement with no target.
        if (from == QLatin1String("button"))
            placed = ContextMenu::placeFromButton(target);
        else if (from == QLatin1String("pointer"))
            placed = ContextMenu::placeAtPointer(target.topLeft());
        else if (from == QLatin1String("keyboard"))
            placed = ContextMenu::placeFromKeyboard(target);
        else
            placed = ContextMenu::placeFromKeyboard(std::nullopt);
        QCOMPARE(placed.at, at);
        QCOMPARE(placed.end, end);
    }

    void fitInWindow_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<bool>("end");
        QTest::addColumn<QSizeF>("menu");
        QTest::addColumn<QPointF>("topLeft");
        // Window 800 x 600 in every row.
        QTest::newRow("room enough") << QPointF(100, 100) << false << QSizeF(200, 150) << QPointF(100, 100);
        // End-aligned, the menu's right edge sits at x: 500 - 200 = 300.
        QTest::newRow("end aligns the right edge") << QPointF(500, 100) << true << QSizeF(200, 150) << QPointF(300, 100);
        QTest::newRow("just fits 4 px before the right edge") << QPointF(596, 100) << false << QSizeF(200, 150) << QPointF(596, 100);
        // The margin is 4: 596 + 200 = 796 still fits, 597 does not, so the menu flips left of the
        // point to 597 - 200 = 397.
        QTest::newRow("would pass the right edge: left") << QPointF(597, 100) << false << QSizeF(200, 150) << QPointF(397, 100);
        QTest::newRow("just fits 4 px above the bottom") << QPointF(100, 446) << false << QSizeF(200, 150) << QPointF(100, 446);
        // Downwards the same: 447 + 150 = 597 passes 596, so the menu opens upwards from 447 - 150
        // = 297.
        QTest::newRow("would pass the bottom: up") << QPointF(100, 447) << false << QSizeF(200, 150) << QPointF(100, 297);
        // Both flips at once: 798 - 200 = 598 and 598 - 150 = 448.
        QTest::newRow("bottom right corner: up and left") << QPointF(798, 598) << false << QSizeF(200, 150) << QPointF(598, 448);
        // 150 - 200 = -50 would leave the window, so the left edge is clamped to 4.
        QTest::newRow("end near the left edge stays 4 px in") << QPointF(150, 100) << true << QSizeF(200, 150) << QPointF(4, 100);
        // 560 fits neither below 500 nor above it, so the top is clamped to 4.
        QTest::newRow("taller than the space above") << QPointF(100, 500) << false << QSizeF(200, 560) << QPointF(100, 4);
        QTest::newRow("at 0, 0 stays 4 px in") << QPointF(0, 0) << false << QSizeF(200, 150) << QPointF(4, 4);
    }

    void fitInWindow()
    {
        QFETCH(QPointF, at);
        QFETCH(bool, end);
        QFETCH(QSizeF, menu);
        QFETCH(QPointF, topLeft);
        QCOMPARE(ContextMenu::fitInWindow(at, end, menu, QSizeF(800, 600)), topLeft);
    }

    void itemsFromViewsSkipAbsentOnesAndKeepActionsCallable()
    {
        QJSEngine js;
        ContextMenu menu;
        // Leading and trailing nulls are cleaned away, undefined and false are dropped as absent,
        // and the inner nulls collapse into one separator: a, separator, b.
        const auto items = js.evaluate(QStringLiteral(
            "var ran = ''; [null, {label: 'a', action: function () { ran += 'a' }}, undefined, false, null, null,"
            " {label: 'b', action: function () { ran += 'b' }}, null]"));
        menu.openAt(QPointF(5, 6), items);
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.items().size(), 3);
        QVERIFY(menu.items().at(1).isNull());
        // Items keep their JS functions, so calling b's action runs in the engine and appends to
        // ran.
        menu.items().at(2).value<QJSValue>().property(QStringLiteral("action")).call();
        QCOMPARE(js.globalObject().property(QStringLiteral("ran")).toString(), QStringLiteral("b"));
        const auto state = menu.state().toMap();
        // openAt places the menu at the point itself, start-aligned.
        QCOMPARE(state.value(QStringLiteral("x")).toReal(), 5.0);
        QCOMPARE(state.value(QStringLiteral("end")).toBool(), false);
    }

    void menuOfSeparatorsOpensNothing()
    {
        QJSEngine js;
        ContextMenu menu;
        QSignalSpy changed(&menu, &ContextMenu::stateChanged);
        menu.openAt(QPointF(5, 6), js.evaluate(QStringLiteral("[null, undefined, null]")));
        QVERIFY(!menu.isOpen());
        QVERIFY(menu.state().isNull());
        // No stateChanged at all, since the menu never opened.
        QCOMPARE(changed.count(), 0);
    }

    void sameButtonTogglesOtherButtonMovesTheMenu()
    {
        QJSEngine js;
        ContextMenu menu;
        QObject first;
        QObject second;
        const auto items = js.evaluate(QStringLiteral("[{label: 'a'}]"));
        menu.openFromButton(&first, QRectF(10, 10, 20, 20), items);
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.anchor(), &first);
        // Button at 10,10 sized 20: right edge 30, bottom 30 + 2 = 32, end-aligned.
        QCOMPARE(menu.placement(), (ContextMenu::Placement{QPointF(30, 32), true}));

        // Another button moves the open menu to itself; the same button again closes it and clears
        // the anchor.
        menu.openFromButton(&second, QRectF(100, 10, 20, 20), items);
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.anchor(), &second);

        menu.openFromButton(&second, QRectF(100, 10, 20, 20), items);
        QVERIFY(!menu.isOpen());
        QCOMPARE(menu.anchor(), nullptr);

        menu.openAt(QPointF(1, 1), items); // a pointer menu has no anchor: the button opens its own
        menu.openFromButton(&first, QRectF(10, 10, 20, 20), items);
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.anchor(), &first);
    }
};

QTEST_GUILESS_MAIN(TestContextMenu)

#include "tst_contextmenu.moc"
