// SPDX-License-Identifier: MIT
// The file table's rules: the order of its rows, its headings, the time cell and
// which toolbar buttons and menu items a section offers.
#include "fileactions.h"
#include "filecells.h"
#include "filesort.h"
#include "localization.h"

#include <QTest>

namespace {

// mtime and records default to absent, which the order cases use to check where missing values go.
FileEntry file(const QString &name, qint64 size, std::optional<QString> mtime = {}, std::optional<int> records = {})
{
    FileEntry entry;
    entry.name = name;
    entry.size = size;
    entry.mtime = std::move(mtime);
    entry.records = records;
    return entry;
}

QStringList names(const QList<FileEntry> &files)
{
    QStringList list;
    for (const FileEntry &entry : files)
        list.append(entry.name);
    return list;
}

} // namespace

class TestFileTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void order_data()
    {
        // Each click goes through FileSort::clicked in turn, starting from the default order.
        QTest::addColumn<QStringList>("clicks"); // headings clicked in turn
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("order");

        // Names compare by their numbers and regardless of case: file2 comes before File10 because
        // 2 < 10, and both come before x.
        QTest::newRow("initially names ascending, numbers by value") << QStringList{} << "metr"
                                                                     << QStringList{"file2.csv", "File10.csv", "x.csv"};
        // Clicking the active heading reverses it.
        QTest::newRow("name again: descending") << QStringList{"name"} << "metr"
                                                << QStringList{"x.csv", "File10.csv", "file2.csv"};
        // A new heading starts descending. The records are file2 7, File10 5, and x absent,
        // counted as 0.
        QTest::newRow("records: descending, absent as 0") << QStringList{"records"} << "metr"
                                                          << QStringList{"file2.csv", "File10.csv", "x.csv"};
        QTest::newRow("records twice: ascending") << QStringList{"records", "records"} << "metr"
                                                  << QStringList{"x.csv", "File10.csv", "file2.csv"};
        // The sizes are 300, 20 and 10.
        QTest::newRow("size: descending") << QStringList{"size"} << "metr"
                                          << QStringList{"x.csv", "file2.csv", "File10.csv"};
        // File10's mtime is 2 January and file2's is 1 January. x has no mtime and stays last even
        // though the order is descending.
        QTest::newRow("points time: mtime, absent last") << QStringList{"time"} << "metr"
                                                         << QStringList{"File10.csv", "file2.csv", "x.csv"};
        // Unlike the other headings, switching to name starts ascending.
        QTest::newRow("back to name: ascending") << QStringList{"time", "name"} << "metr"
                                                 << QStringList{"file2.csv", "File10.csv", "x.csv"};
    }

    void order()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, kind);
        QFETCH(QStringList, order);
        // Each file differs in name case, size and which fields it has, so every heading gives a
        // distinct order.
        const QList<FileEntry> files{file("File10.csv", 10, "2024-01-02T00:00:00", 5),
                                     file("x.csv", 300),
                                     file("file2.csv", 20, "2024-01-01T00:00:00", 7)};
        FileSort::Order sorting;
        for (const QString &key : clicks)
            sorting = FileSort::clicked(sorting, key);
        QCOMPARE(names(FileSort::sorted(files, kind, sorting)), order);
    }

    void scanTime()
    {
        // A scan's time is the one in its name, else its mtime.
        const QList<FileEntry> scans{file("240131123456.scan", 1, "2025-01-01T00:00:00"),
                                     file("notes.scan", 1, "2024-06-01T00:00:00"),
                                     file("230101000000.scan", 1, "2026-01-01T00:00:00")};
        // For B-scans, the 12-digit name gives the time, so 230101000000 sorts before
        // 240131123456. notes.scan has no such name and falls back to its mtime, 2024-06-01.
        const FileSort::Order ascending{"time", true};
        QCOMPARE(names(FileSort::sorted(scans, "b", ascending)),
                 QStringList({"230101000000.scan", "240131123456.scan", "notes.scan"}));
        // For points, only mtime counts: 2024, then 2025, then 2026.
        QCOMPARE(names(FileSort::sorted(scans, "metr", ascending)),
                 QStringList({"notes.scan", "240131123456.scan", "230101000000.scan"}));
    }

    void headings()
    {
        const FileSort::Order initial;
        // Only the active heading gets an arrow: ▲ when ascending, ▼ when descending.
        QCOMPARE(FileSort::headingText(initial, "name", "Name"), QStringLiteral("Name ▲"));
        QCOMPARE(FileSort::headingText(initial, "size", "Size"), QStringLiteral("Size"));
        const FileSort::Order bySize = FileSort::clicked(initial, "size");
        QCOMPARE(FileSort::headingText(bySize, "name", "Name"), QStringLiteral("Name"));
        QCOMPARE(FileSort::headingText(bySize, "size", "Size"), QStringLiteral("Size ▼"));
    }

    void sortedViewRowsKeepTheirFields()
    {
        // These rows are view maps with extra fields and null values. The sort must return each
        // map whole.
        const QVariantList rows{QVariantMap{{"name", "b.csv"}, {"size", 1}, {"active", true}, {"mtime", QVariant()}},
                                QVariantMap{{"name", "a.csv"}, {"size", 2}, {"active", false}, {"records", QVariant()}}};
        const QVariantList sorted = FileSort::sortedFiles(rows, "metr", FileSort::initial());
        // The default order is name ascending, so a.csv comes first with all its fields intact.
        QCOMPARE(sorted, QVariantList({rows[1], rows[0]}));
    }

    void timeCell()
    {
        // For an A-scan, the time comes from the 12-digit name even when there is no mtime.
        const QVariantMap cell = FileCells::time({{"name", "240131123456.scan"}, {"mtime", QVariant()}}, "a");
        QCOMPARE(cell.value("time").toString(), QStringLiteral("12:34:56"));
        // The text cell is the date and the time joined by one space.
        QCOMPARE(cell.value("date").toString() + ' ' + cell.value("time").toString(), cell.value("text").toString());
        // A points file with no mtime gets an empty time cell; its name is not read for a time.
        QCOMPARE(FileCells::time({{"name", "a.csv"}, {"mtime", QVariant()}}, "metr").value("text").toString(), QString());
    }

    void toolbar_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QStringList>("ticked");
        // Each letter marks one Toolbar field. The expected value below is built from the letters
        // in the field order of FileActions::Toolbar.
        QTest::addColumn<QString>("shown"); // n new, m make active, r rename, x XLSX, f XLSX to folder, d delete

        // With nothing ticked, only New is offered.
        QTest::newRow("folder points, none ticked") << "metr" << false << true << QStringList{} << "n";
        // One ticked points file adds rename, single XLSX export and delete.
        QTest::newRow("folder points, one ticked") << "metr" << false << true << QStringList{"1.csv"} << "nrxd";
        // With two ticked, rename and single XLSX drop out and XLSX to folder appears.
        QTest::newRow("folder points, two ticked") << "metr" << false << true << QStringList{"1.csv", "2.csv"} << "nxfd";
        // On the gauge, an inactive file can be made active.
        QTest::newRow("gauge points, an inactive one") << "metr" << true << true << QStringList{"1.csv"} << "nmrxd";
        // act.csv is the active name passed below, so make active is hidden for it.
        QTest::newRow("gauge points, the active one") << "metr" << true << true << QStringList{"act.csv"} << "nrxd";
        // A read-only folder leaves only the two exports.
        QTest::newRow("read-only points") << "metr" << false << false << QStringList{"1.csv", "2.csv"} << "xf";
        // B-scans offer no New and no rename, but keep the exports and delete.
        QTest::newRow("B-scans") << "b" << false << true << QStringList{"1.scan", "2.scan"} << "xfd";
        // A-scans offer only delete.
        QTest::newRow("A-scans") << "a" << true << true << QStringList{"1.scan"} << "d";
    }

    void toolbar()
    {
        QFETCH(QString, kind);
        QFETCH(bool, device);
        QFETCH(bool, writable);
        QFETCH(QStringList, ticked);
        QFETCH(QString, shown);
        const FileActions::Toolbar bar = FileActions::toolbar({kind, device, writable}, ticked, "act.csv");
        const FileActions::Toolbar expected{shown.contains('n'), shown.contains('m'), shown.contains('r'),
                                            shown.contains('x'), shown.contains('f'), shown.contains('d')};
        QCOMPARE(bar, expected);
    }

    void menuTargets()
    {
        const QStringList ticked{"1.csv", "2.csv"};
        // Right-clicking a ticked file targets every ticked file. Right-clicking an unticked file
        // targets only that file.
        QCOMPARE(FileActions::targets("2.csv", ticked), ticked);
        QCOMPARE(FileActions::targets("3.csv", ticked), QStringList{"3.csv"});
        QCOMPARE(FileActions::targets("1.csv", QStringList{"1.csv"}), QStringList{"1.csv"});
    }

    void menu_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("shown"); // m make active, r rename, s save, o export one, e exports, d delete

        // One inactive gauge points file gets everything: make active, rename, save, export one
        // and delete.
        QTest::newRow("gauge points, one") << "metr" << true << true << QStringList{"1.csv"} << "mrsod";
        QTest::newRow("gauge points, the active one") << "metr" << true << true << QStringList{"act.csv"} << "rsod";
        // Several targets swap save and the single export for exports, and drop rename and make
        // active.
        QTest::newRow("gauge points, several") << "metr" << true << true << QStringList{"1.csv", "2.csv"} << "ed";
        // A read-only folder keeps only save and export one.
        QTest::newRow("read-only points, one") << "metr" << false << false << QStringList{"1.csv"} << "so";
        QTest::newRow("folder B-scan, one") << "b" << false << true << QStringList{"1.scan"} << "sod";
        // Several A-scans can only be deleted.
        QTest::newRow("folder A-scans, several") << "a" << false << true << QStringList{"1.scan", "2.scan"} << "d";
    }

    void menu()
    {
        QFETCH(QString, kind);
        QFETCH(bool, device);
        QFETCH(bool, writable);
        QFETCH(QStringList, targets);
        QFETCH(QString, shown);
        const FileActions::Menu menu = FileActions::menu({kind, device, writable}, targets, "act.csv");
        const FileActions::Menu expected{shown.contains('m'), shown.contains('r'), shown.contains('s'),
                                         shown.contains('o'), shown.contains('e'), shown.contains('d')};
        QCOMPARE(menu, expected);
    }
};

QTEST_GUILESS_MAIN(TestFileTable)

#include "tst_filetable.moc"
