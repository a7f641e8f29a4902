// SPDX-License-Identifier: MIT
// The Storage workspace's column layout: the shown widths, narrow pages, splitter
// drags and keys, and the file table's columns hidden by its width.
#include "storagecolumns.h"

#include <QTest>

class TestStorageColumns : public QObject
{
    Q_OBJECT

private slots:
    // In every row where a stored width has to shrink, the two shown columns leave exactly 330
    // pixels of the workspace, e.g. 1200 − 260 − 610 = 330. At 300 pixels nothing fits, so both
    // fall to their minimums of 160 and 240.
    void layout_data()
    {
        QTest::addColumn<int>("workspace");
        QTest::addColumn<int>("storedTree");
        QTest::addColumn<int>("storedFiles");
        QTest::addColumn<int>("tree");
        QTest::addColumn<int>("files");

        QTest::newRow("defaults fit") << 1200 << 260 << 440 << 260 << 440;
        QTest::newRow("files stored far too wide") << 1200 << 260 << 5000 << 260 << 610;
        // Files gives way here: it drops from 440 to its minimum of 240, and the tree takes the
        // rest, 1200 − 240 − 330 = 630.
        QTest::newRow("tree stored far too wide") << 1200 << 5000 << 440 << 630 << 240;
        // Both stored widths are too wide. Files drops to 240 and the tree gets 1000 − 240 − 330 =
        // 430.
        QTest::newRow("both too wide: tree first") << 1000 << 900 << 900 << 430 << 240;
        // At 900 the tree keeps 260 and files shrinks to 900 − 260 − 330 = 310, which is still
        // above its minimum.
        QTest::newRow("just wide") << 900 << 260 << 440 << 260 << 310;
        QTest::newRow("no room: the minimums") << 300 << 260 << 440 << 160 << 240;
    }

    void layout()
    {
        QFETCH(int, workspace);
        QFETCH(int, storedTree);
        QFETCH(int, storedFiles);
        QFETCH(int, tree);
        QFETCH(int, files);
        const ColumnWidths shown = StorageColumns::layout(workspace, {storedTree, storedFiles});
        QCOMPARE(shown.tree, tree);
        QCOMPARE(shown.files, files);
    }

    void narrow()
    {
        // The narrow threshold is exactly 900: 899 is narrow and 900 is not.
        QVERIFY(StorageColumns::isNarrow(899));
        QVERIFY(!StorageColumns::isNarrow(900));
        // With both flags true the single narrow column is "content", with only the second flag
        // true it is "files", and with neither it is "tree".
        QCOMPARE(StorageColumns::narrowColumn(true, true), QStringLiteral("content"));
        QCOMPARE(StorageColumns::narrowColumn(false, true), QStringLiteral("files"));
        QCOMPARE(StorageColumns::narrowColumn(false, false), QStringLiteral("tree"));
    }

    void drag_data()
    {
        QTest::addColumn<StorageColumns::Column>("column");
        QTest::addColumn<int>("start");
        QTest::addColumn<double>("travel");
        QTest::addColumn<int>("width");

        // 1200 pixels, the other column 440 (tree) or 260 (files): at most 430 and 610.
        QTest::newRow("tree, rounded travel") << StorageColumns::Tree << 260 << 20.5 << 281;
        // 260 − 200 = 60 is under the tree's minimum, so the result is raised to 160.
        QTest::newRow("tree, below its minimum") << StorageColumns::Tree << 260 << -200.0 << 160;
        // 260 + 400 = 660 would pass the 430 that the room allows, so the width stops at 430.
        QTest::newRow("tree, beyond the room") << StorageColumns::Tree << 260 << 400.0 << 430;
        QTest::newRow("files, below its minimum") << StorageColumns::Files << 440 << -300.0 << 240;
        // 440 + 300 = 740 passes 610, the most files can take beside a 260 tree.
        QTest::newRow("files, beyond the room") << StorageColumns::Files << 440 << 300.0 << 610;
    }

    void drag()
    {
        QFETCH(StorageColumns::Column, column);
        QFETCH(int, start);
        QFETCH(double, travel);
        QFETCH(int, width);
        // The other column is 440 beside the tree and 260 beside files, the same figures the drag
        // rows count their limits from.
        const int other = column == StorageColumns::Tree ? 440 : 260;
        QCOMPARE(StorageColumns::dragged(column, start, travel, 1200, other), width);
    }

    void keys_data()
    {
        QTest::addColumn<StorageColumns::Column>("column");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("width"); // -1: the key does nothing

        const auto tree = StorageColumns::Tree;
        const auto files = StorageColumns::Files;
        // A plain arrow steps by 16 and Shift steps by 64 (260 → 276, 260 → 324). Results are held
        // to the same limits as a drag.
        QTest::newRow("Right") << tree << 260 << int(Qt::Key_Right) << false << 276;
        QTest::newRow("Shift+Right") << tree << 260 << int(Qt::Key_Right) << true << 324;
        // 400 + 64 = 464 is cut back to the tree's limit of 430.
        QTest::newRow("Shift+Right at the limit") << tree << 400 << int(Qt::Key_Right) << true << 430;
        QTest::newRow("Left") << files << 440 << int(Qt::Key_Left) << false << 424;
        // 250 − 64 = 186 is raised to the files minimum of 240.
        QTest::newRow("Shift+Left at the minimum") << files << 250 << int(Qt::Key_Left) << true << 240;
        // Home resets the tree to its default of 260, and Enter or Return resets files to its
        // default of 440, whatever the current width.
        QTest::newRow("Home") << tree << 400 << int(Qt::Key_Home) << false << 260;
        QTest::newRow("Enter") << files << 300 << int(Qt::Key_Enter) << false << 440;
        QTest::newRow("Return") << files << 300 << int(Qt::Key_Return) << false << 440;
        // A key outside the handled set returns −1 instead of a width.
        QTest::newRow("Up does nothing") << tree << 300 << int(Qt::Key_Up) << false << -1;
    }

    void keys()
    {
        QFETCH(StorageColumns::Column, column);
        QFETCH(int, current);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(int, width);
        // These are the same other-column widths as in drag(), so the limits are again 430 for the
        // tree and 610 for files.
        const int other = column == StorageColumns::Tree ? 440 : 260;
        QCOMPARE(StorageColumns::keyWidth(column, current, key, shift, 1200, other), width);
    }

    void fileColumns_data()
    {
        QTest::addColumn<int>("filesWidth");
        QTest::addColumn<bool>("size");
        QTest::addColumn<bool>("records");

        // The size column shows only above 440 pixels of file table and the records column only
        // above 340. At exactly 440 or 340 each one is hidden.
        QTest::newRow("441") << 441 << true << true;
        QTest::newRow("440") << 440 << false << true;
        QTest::newRow("341") << 341 << false << true;
        QTest::newRow("340") << 340 << false << false;
    }

    void fileColumns()
    {
        QFETCH(int, filesWidth);
        QFETCH(bool, size);
        QFETCH(bool, records);
        QCOMPARE(StorageColumns::showsSize(filesWidth), size);
        QCOMPARE(StorageColumns::showsRecords(filesWidth), records);
    }
};

QTEST_GUILESS_MAIN(TestStorageColumns)

#include "tst_storagecolumns.moc"
