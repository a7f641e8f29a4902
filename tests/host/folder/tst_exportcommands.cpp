// SPDX-License-Identifier: MIT
#include "commandharness.h"

#include <QDir>
#include <QTest>
#include <QUrl>
#include <cerrno>

namespace {

// Lets data rows read osText("io", EISDIR) without the class name.
constexpr auto osText = &CommandHarness::osText;
// The text export_write answers when `dir` is not exactly a folder picked with export_dir_pick.
const QString kNotPicked = QStringLiteral("denied: export folder not picked");

QVariantMap exportArgs(const QString &dir, const QString &name, const QByteArray &data)
{
    // `data` is a QByteArray here; the byte-list test builds its own map to pass a QVariantList.
    return {{"dir", dir}, {"name", name}, {"data", data}};
}

QString pickExportDir(CommandHarness &h, const QString &folder)
{
    // Like CommandHarness::pickRoot but through export_dir_pick; tests then pass the answered path
    // back unchanged as `dir`.
    QDir().mkpath(h.path(folder));
    h.dialogs().scriptFolder(h.path(folder));
    return h.call("export_dir_pick").toString();
}

QStringList entries(const QString &folder)
{
    // Hidden and system entries are included so that any leftover or temporary file beside the
    // written one would show up and fail the comparison.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestExportCommands : public QObject
{
    Q_OBJECT

private slots:
    void fileSaveReplacesChosenFile()
    {
        CommandHarness h;
        // The old content is longer than the new, so a write that did not truncate would leave
        // "new" followed by old bytes.
        h.put("out/report.csv", "an older and longer content");
        h.dialogs().scriptSaveFile(h.path("out/report.csv"));

        // The suggested name reaches the dialog unchanged, spaces and Cyrillic included, and the
        // command answers the path the dialog chose, not that name.
        QCOMPARE(h.call("file_save", {{"name", "Звіт 1.csv"}, {"data", QByteArray("new")}}), QVariant(h.path("out/report.csv")));
        QCOMPARE(h.dialogs().suggestedNames(), QStringList{"Звіт 1.csv"});
        QCOMPARE(h.content("out/report.csv"), QByteArray("new"));
        // Only the chosen file exists afterwards, so nothing else is left in the folder.
        QCOMPARE(entries(h.path("out")), QStringList{"report.csv"});
    }

    void fileSaveCancelWritesNothing()
    {
        CommandHarness h;
        h.dialogs().scriptSaveFile(std::nullopt);

        // A cancel answers a null QVariant; the temporary folder stays empty, so not even the
        // roots file is written.
        QCOMPARE(h.call("file_save", {{"name", "a.csv"}, {"data", QByteArray("x")}}), QVariant());
        QCOMPARE(entries(h.path(".")), QStringList());
    }

    void fileSaveFailureIsMapped_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        // The parent of missing/a.csv does not exist, giving ENOENT as not_found; choosing an
        // existing folder as the file gives EISDIR as io.
        QTest::newRow("missing folder") << "missing/a.csv" << osText("not_found", ENOENT);
        QTest::newRow("a folder") << "folder" << osText("io", EISDIR);
    }

    void fileSaveFailureIsMapped()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        CommandHarness h;
        // Made for every row, though only the "folder" row chooses it.
        QDir().mkpath(h.path("folder"));
        h.dialogs().scriptSaveFile(h.path(chosen));

        QCOMPARE(h.failure("file_save", {{"name", "a.csv"}, {"data", QByteArray("x")}}), expected);
    }

    // The dialog only: nothing is written, and the folder may be shown afterwards.
    void fileSavePathAnswersThePathWithoutWriting()
    {
        CommandHarness h;
        QDir().mkpath(h.path("out"));
        h.dialogs().scriptSaveFile(h.path("out/Line 7.pdf"));
        // The second file_save_path call takes this cancel and answers null.
        h.dialogs().scriptSaveFile(std::nullopt);

        QCOMPARE(h.call("file_save_path", {{"name", "Line 7.pdf"}}), QVariant(h.path("out/Line 7.pdf")));
        QCOMPARE(h.call("file_save_path", {{"name", "Line 8.pdf"}}), QVariant());
        QCOMPARE(h.dialogs().suggestedNames(), (QStringList{"Line 7.pdf", "Line 8.pdf"}));
        QCOMPARE(entries(h.path("out")), QStringList());
        // folder_show accepts "out" although nothing was written there; the dialog answer alone is
        // enough, and the desktop is handed the folder's file URL.
        h.call("folder_show", {{"dir", h.path("out")}});
        QCOMPARE(h.launched(), QStringList{QUrl::fromLocalFile(h.path("out")).toString()});
    }

    void filePickAnswersTheChosenPath()
    {
        CommandHarness h;
        // The file is never created; file_pick answers the dialog's path as given.
        h.dialogs().scriptOpenFile(h.path("in/image.fwud"));
        h.dialogs().scriptOpenFile(std::nullopt);
        const QVariantMap args{{"title", "Choose file…"}, {"filter", "Firmware images (*.fwud)"}};

        QCOMPARE(h.call("file_pick", args), QVariant(h.path("in/image.fwud")));
        QCOMPARE(h.call("file_pick", args), QVariant());
        // Both requests are recorded, the cancelled one included.
        QCOMPARE(h.dialogs().openRequests(), QStringList(2, "Choose file…|Firmware images (*.fwud)"));
    }

    // Only a folder this run saved or exported into is opened.
    void folderShowOpensOnlyFoldersSavedInto()
    {
        CommandHarness h;
        QDir().mkpath(h.path("out"));
        h.dialogs().scriptSaveFile(h.path("out/report.csv"));
        // Saving into "out" is what later lets folder_show open it; the export folder qualifies
        // once it is picked.
        h.call("file_save", {{"name", "report.csv"}, {"data", QByteArray("x")}});
        const QString exports = pickExportDir(h, "exports");

        h.call("folder_show", {{"dir", h.path("out")}});
        h.call("folder_show", {{"dir", exports}});
        QCOMPARE(h.launched(), (QStringList{QUrl::fromLocalFile(h.path("out")).toString(),
                                            QUrl::fromLocalFile(exports).toString()}));
        // The temporary folder itself was never saved into, so it is refused, and launched()
        // staying at two shows a refused call never reaches the launcher.
        QCOMPARE(h.failure("folder_show", {{"dir", h.path(".")}}), "denied: nothing was saved into this folder");
        QCOMPARE(h.launched().size(), 2);
    }

    void exportDirPickKeepsOneEntry()
    {
        CommandHarness h;
        const QString dir = pickExportDir(h, "exports");
        // Picking the same folder again answers the same path, and exportDirs() keeps it once; the
        // cancelled pick that follows answers null and changes nothing.
        QCOMPARE(pickExportDir(h, "exports"), dir);
        h.dialogs().scriptFolder(std::nullopt);

        QCOMPARE(h.call("export_dir_pick"), QVariant());
        QCOMPARE(h.state().exportDirs(), QStringList{dir});
        // Export folders are kept apart from folder roots, which stay empty.
        QCOMPARE(h.call("folder_roots").toStringList(), QStringList());
    }

    void exportWriteOutsidePickedFolderIsDenied_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::newRow("never picked") << "never picked";
        QTest::newRow("trailing separator") << "trailing separator";
        QTest::newRow("other case") << "other case";
        QTest::newRow("empty") << "empty";
        QTest::newRow("picked as a folder root") << "folder root";
    }

    void exportWriteOutsidePickedFolderIsDenied()
    {
        QFETCH(QString, variant);
        CommandHarness h;
        // "Exports" is capitalized so the lowercased variant differs, and a folder root is picked
        // too, so the "folder root" row shows a root grants no export writes.
        const QString picked = pickExportDir(h, "Exports");
        const QString root = h.pickRoot("root");
        // Each variant differs from the picked path only by exact string: a trailing '/', lower
        // case, a root, or the empty string.
        const QString dir = variant == "never picked"         ? h.path("other")
                            : variant == "trailing separator" ? picked + '/'
                            : variant == "other case"         ? picked.toLower()
                            : variant == "folder root"        ? root
                                                              : QString();

        QCOMPARE(h.failure("export_write", exportArgs(dir, "a.csv", "x")), kNotPicked);
        // Neither folder gains a file, whichever row ran.
        QCOMPARE(entries(h.path("Exports")), QStringList());
        QCOMPARE(entries(h.path("root")), QStringList());
    }

    void exportWriteBadNameIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("self") << ".";
        QTest::newRow("parent") << "..";
        QTest::newRow("slash") << "../a.csv";
        QTest::newRow("backslash") << "a\\b.csv";
        QTest::newRow("colon") << "C:a.csv";
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral(".csv");
    }

    void exportWriteBadNameIsRefused()
    {
        QFETCH(QString, name);
        CommandHarness h;
        // A nested folder is picked, so a name such as "../a.csv" would land in "exports" if
        // accepted; both levels are then checked.
        const QString dir = pickExportDir(h, "exports/inner");

        // The error echoes the rejected name, e.g. "bad_args: ../a.csv".
        QCOMPARE(h.failure("export_write", exportArgs(dir, name, "x")), QStringLiteral("bad_args: ") + name);
        QCOMPARE(entries(h.path("exports")), QStringList{"inner"});
        QCOMPARE(entries(dir), QStringList());
    }

    void exportWriteLeavesLastContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << "my report.csv";
        QTest::newRow("inner dots") << "v1.2.final.xlsx";
        QTest::newRow("cyrillic") << "Звіт.csv";
    }

    void exportWriteLeavesLastContent()
    {
        QFETCH(QString, name);
        CommandHarness h;
        const QString dir = pickExportDir(h, "exports");

        // export_write answers null on success; the second, shorter write must replace the whole
        // first content.
        QCOMPARE(h.call("export_write", exportArgs(dir, name, "first, and longer")), QVariant());
        QCOMPARE(h.call("export_write", exportArgs(dir, name, "second")), QVariant());
        QCOMPARE(h.content("exports/" + name), QByteArray("second"));
        // Only the named file exists, so no temporary file is left beside it.
        QCOMPARE(entries(dir), QStringList{name});
    }

    void exportWriteDecodesByteListsBeforeWriting()
    {
        CommandHarness h;
        const QString dir = pickExportDir(h, "exports");
        // 256 lies outside the byte range 0..255; 104 and 105 decode to "hi".
        const QVariantList outOfRange{104, 256};
        const QVariantList hi{104, 105};

        QCOMPARE(h.call("export_write", {{"dir", dir}, {"name", "a.txt"}, {"data", hi}}), QVariant());
        QCOMPARE(h.content("exports/a.txt"), QByteArray("hi"));
        // No b.txt appears, so the list is decoded and refused before any file is created.
        QVERIFY(h.failure("export_write", {{"dir", dir}, {"name", "b.txt"}, {"data", outOfRange}}).contains("`data`"));
        QCOMPARE(entries(dir), QStringList{"a.txt"});
    }

    void exportWriteIntoVanishedFolderIsNotFound()
    {
        CommandHarness h;
        const QString dir = pickExportDir(h, "exports");
        // The folder is removed after it was picked; the write still passes the picked check by
        // name and fails from the operating system with ENOENT.
        QVERIFY(QDir(dir).removeRecursively());

        QCOMPARE(h.failure("export_write", exportArgs(dir, "a.csv", "x")), osText("not_found", ENOENT));
    }
};

QTEST_GUILESS_MAIN(TestExportCommands)
#include "tst_exportcommands.moc"
