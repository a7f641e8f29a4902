// SPDX-License-Identifier: MIT
#include "gaugeconnection.h"
#include "linkerrors.h"
#include "localization.h"
#include "storageerror.h"
#include "storagerig.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>
#include <QUrl>

namespace {

using Selection = StorageStore::Selection;

// The names of the stored ZIP entries of a workbook (their local headers).
QStringList zipEntries(const QByteArray &zip)
{
    // Collects the entry names in the order their local headers appear in the archive; duplicates
    // are kept.
    QStringList names;
    // The fixed part of a ZIP local header is 30 bytes, so a signature with fewer than 30 bytes
    // after its start ends the scan; this keeps the reads at offsets 26, 27 and 30 inside the
    // array.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0 && at + 30 <= zip.size(); at = zip.indexOf("PK\x03\x04", at + 4)) {
        // Bytes 26 and 27 hold the name length, little-endian; for example 0x18, 0x00 gives 24,
        // the length of "xl/worksheets/sheet1.xml", which then starts at offset 30.
        const int length = quint8(zip[at + 26]) | (quint8(zip[at + 27]) << 8);
        names.append(QString::fromUtf8(zip.mid(at + 30, length)));
    }
    return names;
}

// Every entry under `folder`, hidden ones included, as paths relative to it.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden and system entries are listed too, so a stray temporary or partial file left by a
    // failed copy still shows up in the count; directories themselves are not listed, so an empty
    // folder adds nothing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // Sorted so comparisons against expected lists do not depend on the order the file system
    // returns.
    files.sort();
    return files;
}

// Reads a whole file; an unreadable or absent file yields a marker instead of empty bytes, so a
// missing copy does not compare equal to an empty file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

} // namespace

// Drives StorageTransfers through a StorageRig (or a bare harness and gauge connection), scripting
// the save, folder, chooser and confirm answers and then checking the store's notice, error, task
// and busy state and the files on disk.
class TestStorageTransfers : public QObject
{
    Q_OBJECT

private slots:
    // Notice and error texts below are compared as English literals, so the interface language is
    // set once before any test; openFileExports switches it and sets it back.
    void initTestCase() { setLocale(QStringLiteral("en")); }

    // An open points file keeps no bytes: its export reads them again, and a file
    // gone since then ends in the error line with nothing saved.
    void exportOfOpenFileGoneShowsTheError()
    {
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), StorageRig::points(2));
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P1"), QStringLiteral("metr")}));
        rig.clock.run(rig.store.openFile(QStringLiteral("0001.csv")));
        // Removed after the file was opened, so the export can only succeed by reading the bytes
        // again.
        QFile::remove(rig.host.path(QStringLiteral("card/P1/0001.csv")));
        rig.clock.run(rig.transfers().exportOpenFile(QStringLiteral("csv")));
        QVERIFY(rig.store.error());
        QVERIFY(!rig.store.busy());
        // The dialogs record each name offered in a save dialog; an empty list shows the export
        // stopped before asking where to save.
        QVERIFY(rig.host.dialogs().suggestedNames().isEmpty());
    }

    void saveToPcWritesTheFileUnchanged()
    {
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), StorageRig::points(2));
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P1"), QStringLiteral("metr")}));
        // The scripted path points into a folder the rig does not create, so it is made here
        // before the save writes there.
        QDir().mkpath(rig.host.path(QStringLiteral("out")));
        // Answers the next save dialog with this path instead of showing one.
        rig.host.dialogs().scriptSaveFile(rig.host.path(QStringLiteral("out/copy.csv")));
        rig.clock.run(rig.transfers().saveToPc(QStringLiteral("0001.csv")));
        // Byte-for-byte the same points data that was put on the card.
        QCOMPARE(rig.host.content(QStringLiteral("out/copy.csv")), StorageRig::points(2));
        // The save dialog is offered the source file's own name.
        QCOMPARE(rig.host.dialogs().suggestedNames(), QStringList{"0001.csv"});
        QVERIFY(!rig.store.busy());
        QVERIFY(!rig.store.error());
    }

    void workbookNames_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("offered");
        // A whole project's export is named after the project; a root project, whose name is
        // empty, uses "No project" plus the kind, as in "No project B-scan.xlsx"; a single ticked
        // file gives its own base name with ".xlsx".
        QTest::newRow("points of a project") << "Line 7" << "metr" << QStringList() << "Line 7.xlsx";
        QTest::newRow("b-scans of the root") << "" << "b" << QStringList() << "No project B-scan.xlsx";
        QTest::newRow("one ticked file") << "Line 7" << "metr" << QStringList{"0003.csv"} << "0003.xlsx";
    }

    void workbookNames()
    {
        QFETCH(QString, project);
        QFETCH(QString, kind);
        QFETCH(QStringList, names);
        QFETCH(QString, offered);
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/Line 7/0003.csv"), StorageRig::points(2));
        rig.host.put(QStringLiteral("card/Line 7/0004.csv"), StorageRig::points(1));
        // The b-scan file sits in the project's b-scan subfolder, so the "b" row has a file to
        // count.
        rig.host.put(QStringLiteral("card/b-scan/240131123456.csv"), "B-Scan\r\n1050\r\n0\r\n");
        // Cancels the save dialog, so only the offered name is checked and nothing is written.
        rig.host.dialogs().scriptSaveFile(std::nullopt);
        StorageTransfers::ExportRequest request{id, project, kind, QStringLiteral("book"), std::nullopt};
        // Names stay unset for the whole-section rows, so the request covers every file of the
        // kind.
        if (!names.isEmpty())
            request.names = names;
        // A cancelled save dialog makes the export return an empty optional.
        QCOMPARE(rig.clock.run(rig.transfers().exportXlsx(request)).has_value(), false); // cancelled
        QCOMPARE(rig.host.dialogs().suggestedNames(), QStringList{offered});
        QVERIFY(!rig.store.error());
        QVERIFY(!rig.store.notice());
        // A cancelled export leaves no progress line behind.
        QVERIFY(!rig.store.task());
        QVERIFY(!rig.store.busy());
    }

    void exportToOneWorkbook()
    {
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/Line 7/0010.csv"), StorageRig::points(2));
        // Names out of numeric order, 0010 before 0002; the check is that each file gets a sheet,
        // so exactly two sheets.
        rig.host.put(QStringLiteral("card/Line 7/0002.csv"), StorageRig::points(1));
        QDir().mkpath(rig.host.path(QStringLiteral("out")));
        rig.host.dialogs().scriptSaveFile(rig.host.path(QStringLiteral("out/book.xlsx")));
        QList<QVariant> progress;
        // Records the task property at every change, so the sequence of progress states can be
        // checked afterwards.
        connect(&rig.store, &StorageStore::taskChanged, this, [&] { progress.append(rig.store.property("task")); });

        rig.clock.run(rig.transfers().exportXlsxNotify({id, QStringLiteral("Line 7"), QStringLiteral("metr"), QStringLiteral("book"), std::nullopt}));
        QCOMPARE(rig.store.notice().value_or(QString()),
                 QStringLiteral("Exported to an XLSX workbook: 2 files, a sheet per file → ") + rig.host.path(QStringLiteral("out/book.xlsx")));
        const QStringList entries = zipEntries(rig.host.content(QStringLiteral("out/book.xlsx")));
        QVERIFY2(entries.contains(QStringLiteral("xl/worksheets/sheet1.xml")), qPrintable(entries.join(',')));
        QVERIFY(entries.contains(QStringLiteral("xl/worksheets/sheet2.xml")));
        QVERIFY(!entries.contains(QStringLiteral("xl/worksheets/sheet3.xml")));
        // Progress: 0 of 2, 1, 2, then cleared.
        QCOMPARE(progress.size(), 4);
        QCOMPARE(progress.at(0).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Exporting “Line 7” to XLSX…"));
        // The third change reports both files done, one emission per finished file after the
        // start.
        QCOMPARE(progress.at(2).toMap().value(QStringLiteral("done")).toInt(), 2);
        // The task property reads back as a null variant once the line is cleared.
        QVERIFY(progress.at(3).isNull());
        QVERIFY(!rig.store.busy());
    }

    void exportFilesToAFolderAndEmptySections()
    {
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/Line 7/0010.csv"), StorageRig::points(2));
        rig.host.put(QStringLiteral("card/Line 7/0002.csv"), StorageRig::points(1));
        QDir().mkpath(rig.host.path(QStringLiteral("exports")));
        rig.host.dialogs().scriptFolder(rig.host.path(QStringLiteral("exports")));
        // The "files" mode writes one workbook per listed name into the chosen folder.
        const StorageTransfers::ExportRequest request{id, QStringLiteral("Line 7"), QStringLiteral("metr"), QStringLiteral("files"),
                                                  QStringList{"0010.csv", "0002.csv"}};
        rig.clock.run(rig.transfers().exportXlsxNotify(request));
        QCOMPARE(rig.store.notice().value_or(QString()),
                 QStringLiteral("Exported XLSX files: 2 → ") + rig.host.path(QStringLiteral("exports")));
        // entryList sorts by name by default, so 0002.xlsx comes first; each workbook takes its
        // source's base name with ".xlsx".
        QCOMPARE(QDir(rig.host.path(QStringLiteral("exports"))).entryList(QDir::Files), (QStringList{"0002.xlsx", "0010.xlsx"}));
        QVERIFY(zipEntries(rig.host.content(QStringLiteral("exports/0002.xlsx"))).contains(QStringLiteral("xl/worksheets/sheet1.xml")));

        // An empty section writes nothing and says so.
        rig.host.dialogs().scriptFolder(rig.host.path(QStringLiteral("exports")));
        rig.clock.run(rig.transfers().exportXlsxNotify({id, QStringLiteral("Line 7"), QStringLiteral("b"), QStringLiteral("files"), std::nullopt}));
        QCOMPARE(rig.store.notice().value_or(QString()), QStringLiteral("The project has no points files"));
        // Still only the two workbooks from the first run.
        QCOMPARE(QDir(rig.host.path(QStringLiteral("exports"))).entryList(QDir::Files).size(), 2);

        // A missing file ends the export with its message; the task line is cleared.
        rig.host.dialogs().scriptFolder(rig.host.path(QStringLiteral("exports")));
        // The first name exists and the second does not, so the run fails on the second file.
        rig.clock.run(rig.transfers().exportXlsxNotify({id, QStringLiteral("Line 7"), QStringLiteral("metr"), QStringLiteral("files"),
                                                  QStringList{"0002.csv", "gone.csv"}}));
        // The error line names the missing file as it was given in the request.
        QCOMPARE(rig.error(), QStringLiteral("Not found: gone.csv"));
        // Even on failure the progress line is cleared and the store is no longer busy.
        QVERIFY(!rig.store.task());
        QVERIFY(!rig.store.busy());
    }

    void saveProjectFromTheGaugeAsksForAFolderFirst()
    {
        StorageRig rig;
        rig.connectGauge();
        const ProjectEntry project = rig.gaugeProjectWithPoints();

        // A cancelled folder dialog ends the save without a notice or an error.
        rig.host.dialogs().scriptFolder(std::nullopt);
        rig.clock.run(rig.transfers().saveProjectToPc(StorageStore::kDeviceId, project.name));
        QVERIFY(!rig.store.notice());
        QVERIFY(!rig.store.error());
        // The source count stays at one: cancelling the folder choice added no folder source.
        QCOMPARE(rig.store.sources().size(), 1);

        QDir().mkpath(rig.host.path(QStringLiteral("pc")));
        rig.host.dialogs().scriptFolder(rig.host.path(QStringLiteral("pc")));
        rig.clock.run(rig.transfers().saveProjectToPc(StorageStore::kDeviceId, project.name));
        // The count in the notice covers points, A-scan and B-scan files together.
        const int files = project.metr + project.a + project.b;
        QCOMPARE(rig.store.notice().value_or(QString()),
                 QStringLiteral("Copied %1 files: “%2” → pc").arg(files).arg(project.name));
        // A folder source is addressed by the folder prefix followed by its path.
        const QString target = StorageStore::kFolderPrefix + rig.host.path(QStringLiteral("pc"));
        const QList<ProjectEntry> copied = rig.store.projects(target);
        // The target lists the root project, named "", next to the copied one.
        QCOMPARE(StorageRig::projectNames(copied), (QStringList{"", project.name}));
        // Each kind arrives with the same count it had on the gauge.
        QCOMPARE(copied.at(1).metr, project.metr);
        QCOMPARE(copied.at(1).a, project.a);
        QCOMPARE(copied.at(1).b, project.b);
        // The progress line is cleared after a successful copy too.
        QVERIFY(!rig.store.task());
    }

    // With no folder open, saving from the gauge asks for one in a dialog that
    // says what the folder is for.
    void theFolderDialogSaysWhatItIsFor_data()
    {
        QTest::addColumn<bool>("everything");
        QTest::newRow("one project") << false;
        QTest::newRow("every project") << true;
    }

    void theFolderDialogSaysWhatItIsFor()
    {
        QFETCH(bool, everything);
        StorageRig rig;
        rig.connectGauge();
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        // The dialog is cancelled; only its title is under test.
        rig.host.dialogs().scriptFolder(std::nullopt);
        if (everything)
            rig.clock.run(rig.transfers().saveAllProjectsNotify(StorageStore::kDeviceId));
        else
            rig.clock.run(rig.transfers().saveProjectToPc(StorageStore::kDeviceId, project.name));
        const QString title = everything ? QStringLiteral("Where to save the device projects?")
                                         : QStringLiteral("Where to save “%1”?").arg(project.name);
        // Exactly one folder dialog is shown, with a title naming the single project or the whole
        // device.
        QCOMPARE(rig.host.dialogs().folderTitles(), QStringList{title});
        QVERIFY(!rig.store.notice());
        QVERIFY(!rig.store.error());
    }

    void saveAllProjectsCopiesEveryProject()
    {
        StorageRig rig;
        rig.connectGauge();
        // With this the only open folder, the copy uses it without asking which.
        const QString target = rig.openFolder(QStringLiteral("pc"));
        int expected = 0;
        // The folder listing starts with the root project, so the expected list does too.
        QStringList withFiles{""};
        for (const ProjectEntry &project : rig.store.projects(StorageStore::kDeviceId)) {
            expected += project.metr + project.a + project.b;
            // Named projects with no files are not expected in the target; only ones with files
            // get copied.
            if (!project.name.isEmpty() && project.metr + project.a + project.b > 0)
                withFiles.append(project.name);
        }
        rig.clock.run(rig.transfers().saveAllProjectsNotify(StorageStore::kDeviceId));
        QCOMPARE(rig.store.notice().value_or(QString()), QStringLiteral("Saved all projects from the device: %1 files").arg(expected));
        QStringList copied = StorageRig::projectNames(rig.store.projects(target));
        copied.sort();
        withFiles.sort();
        QCOMPARE(copied, withFiles);
        for (const ProjectEntry &project : rig.store.projects(StorageStore::kDeviceId)) {
            if (project.name.isEmpty())
                continue;
            // An a-scan subfolder exists in a copied project only when that project had A-scan
            // files.
            QCOMPARE(QDir(rig.host.path(QStringLiteral("pc/") + project.name + QStringLiteral("/a-scan"))).exists(), project.a > 0);
        }

        // Several folders: the choice is the chooser's; none chosen ends quietly.
        rig.openFolder(QStringLiteral("other"));
        QStringList offered;
        // Records the offered options followed by the button label, then answers with no choice.
        rig.transfers().setChooser([&](QString, QStringList options, QString button) -> QCoro::Task<std::optional<int>> {
            offered = options;
            offered.append(button);
            co_return std::nullopt;
        });
        // Cleared so the check at the end sees only what this run leaves.
        rig.store.clearNotice();
        // The non-notifying variant returns an empty optional when no folder is chosen.
        QCOMPARE(rig.clock.run(rig.transfers().saveAllProjects(StorageStore::kDeviceId)), std::nullopt);
        // The options are the open folders' paths in the order they were opened, then the button
        // "Copy".
        QCOMPARE(offered, (QStringList{rig.host.path(QStringLiteral("pc")), rig.host.path(QStringLiteral("other")), "Copy"}));
        // Ending without a choice leaves no notice.
        QVERIFY(!rig.store.notice());
    }

    void copyAsksBeforeReplacingFiles_data()
    {
        QTest::addColumn<bool>("everything");
        QTest::addColumn<bool>("agree");
        QTest::newRow("a project, declined") << false << false;
        QTest::newRow("a project, agreed") << false << true;
        QTest::newRow("everything, declined") << true << false;
        QTest::newRow("everything, agreed") << true << true;
    }

    // A copy into a folder that already holds files of the same names asks first,
    // counting them, and replaces nothing when declined.
    void copyAsksBeforeReplacingFiles()
    {
        QFETCH(bool, everything);
        QFETCH(bool, agree);
        StorageRig rig;
        rig.connectGauge();
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        // The gauge's CSV files directly in the project folder, sorted by name, so the first two
        // can be planted in the target.
        const QStringList onGauge = QDir(rig.gauge->storageRoot() + u'/' + project.name)
                                        .entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        // At least two are needed for the count of 2 asserted below.
        QVERIFY(onGauge.size() >= 2);
        // The same project in other letter case, with two of its files and one of its own.
        const QString folder = QStringLiteral("pc/") + project.name.toUpper() + u'/';
        for (const QString &name : onGauge.mid(0, 2))
            rig.host.put(folder + name, "old");
        // A file the gauge does not have: it is never counted and must survive either answer.
        rig.host.put(folder + QStringLiteral("mine.csv"), "mine");
        rig.openFolder(QStringLiteral("pc"));
        QStringList asked;
        // Records the prompt's title, text and button and answers with the row's choice.
        rig.transfers().setConfirm([&](QString title, QString text, QString button) -> QCoro::Task<bool> {
            asked << title << text << button;
            co_return agree;
        });

        if (everything)
            rig.clock.run(rig.transfers().saveAllProjectsNotify(StorageStore::kDeviceId));
        else
            rig.clock.run(rig.transfers().saveProjectToPc(StorageStore::kDeviceId, project.name));
        // One-project and all-projects copies ask the same question once, counting the two
        // same-named files.
        QCOMPARE(asked, (QStringList{"Replace existing files?",
                                     "“pc” already holds files with the same names as the copied ones: 2. Copying replaces them.",
                                     "Replace"}));
        // The planted "old" content is replaced only when the copy was agreed to.
        QCOMPARE(rig.host.content(folder + onGauge.first()) != "old", agree);
        QCOMPARE(rig.host.content(folder + QStringLiteral("mine.csv")), QByteArray("mine"));
        // A declined copy ends without a notice; an agreed one reports what it copied.
        QCOMPARE(rig.store.notice().has_value(), agree);
        QVERIFY(!rig.store.error());
        QVERIFY(!rig.store.task());
    }

    void pulledCable_data()
    {
        QTest::addColumn<bool>("everything");
        QTest::newRow("one project") << false;
        QTest::newRow("everything, in the second project") << true;
    }

    // The cable pulled between two files of a copy from the gauge: the copy ends
    // with the failure on the error line, the files copied before it are whole
    // and no other file is left in the folder; the gauge plugged in again comes
    // back to the tree with its projects.
    void pulledCable()
    {
        QFETCH(bool, everything);
        // Built from a bare harness and gauge connection instead of a rig, so the store is
        // attached to a connection this test can cut.
        CommandHarness host;
        GaugeConnection gauge;
        StorageStore store(host.commands());
        store.attach(gauge.connection);
        // Lets the store settle on the gauge's contents before the folder is opened and the
        // projects are read.
        gauge.clock.run(store.idle());
        QDir().mkpath(host.path(QStringLiteral("pc")));
        // The folder dialog is scripted so openFolder opens "pc" as the target.
        host.dialogs().scriptFolder(host.path(QStringLiteral("pc")));
        gauge.clock.run(store.openFolder());

        // Pulled after the first file of a project, or after the whole first
        // project and the first file of the second.
        const QList<ProjectEntry> projects = store.projects(StorageStore::kDeviceId);
        QList<ProjectEntry> copied;
        for (const ProjectEntry &project : projects) {
            if (project.metr + project.a + project.b > 0)
                copied.append(project);
        }
        // Needs at least two projects with files and more than one file in the first, so the pull
        // falls between two files of a copy.
        QVERIFY(copied.size() >= 2 && copied.at(0).metr + copied.at(0).a + copied.at(0).b > 1);
        const ProjectEntry &first = copied.first();
        // Worked example: a first project with 2 points and 1 A-scan holds 3 files, so copying
        // everything pulls after the 4th file, the first of the second project; copying one
        // project pulls after its first file.
        const int pullAfter = everything ? first.metr + first.a + first.b + 1 : 1;
        int imported = 0;
        connect(&store, &StorageStore::taskChanged, this, [&] {
            // Each change with done above zero marks one more finished file; the pull happens on
            // the chosen one.
            if (store.task() && store.task()->done > 0 && ++imported == pullAfter)
                gauge.gauge->pullCable();
        });
        if (everything)
            gauge.clock.run(store.transfers().saveAllProjectsNotify(StorageStore::kDeviceId));
        else
            gauge.clock.run(store.transfers().saveProjectToPc(StorageStore::kDeviceId, first.name));

        // No more progress was reported after the pull.
        QCOMPARE(imported, pullAfter);
        // The expected text is formatted the same way as an "io" storage error carrying the
        // disconnect message.
        const StorageError lost(QStringLiteral("io"), DisconnectedError().message());
        QCOMPARE(store.error().value_or(QString()), storageErrorText(std::make_exception_ptr(lost)));
        QVERIFY(!store.notice());
        QVERIFY(!store.task());
        QVERIFY(!store.busy());
        const QStringList files = filesUnder(host.path(QStringLiteral("pc")));
        // Only the files finished before the pull exist; no partial file is left.
        QCOMPARE(files.size(), pullAfter);
        for (const QString &file : files)
            QCOMPARE(contentOf(host.path(QStringLiteral("pc/") + file)), contentOf(gauge.gauge->storageRoot() + u'/' + file));

        // Reconnecting and letting the store settle brings the device source back with the same
        // project names as before.
        gauge.connect();
        gauge.clock.run(store.idle());
        QVERIFY(store.sourceRecord(StorageStore::kDeviceId));
        QCOMPARE(StorageRig::projectNames(store.projects(StorageStore::kDeviceId)), StorageRig::projectNames(projects));
    }

    void cancelStopsBeforeTheNextFile_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<int>("cancelAfter"); // files done; 0: before the flow starts
        QTest::addColumn<int>("written");
        QTest::addColumn<QString>("notice"); // its beginning
        QTest::newRow("a workbook per file") << "files" << 1 << 1 << "Stopped: 1 of 3 files written.";
        QTest::newRow("one workbook") << "book" << 1 << 0 << "Stopped: 0 of 3 files written.";
        QTest::newRow("project copy") << "copy" << 1 << 1 << "Stopped: 1 of 3 files written.";
        QTest::newRow("save everything, in the second project") << "all" << 4 << 4 << "Stopped: 4 of 5 files written.";
        // A cancel issued before the flow starts has no effect, so all 3 workbooks are written.
        QTest::newRow("nothing running") << "files" << 0 << 3 << "Exported XLSX files: 3";
    }

    // Cancelled between two files: the flow ends with the files written before
    // it whole (a single workbook not at all), the progress line cleared and a
    // notice of what it wrote; a cancel with nothing running changes nothing.
    void cancelStopsBeforeTheNextFile()
    {
        QFETCH(QString, flow);
        QFETCH(int, cancelAfter);
        QFETCH(int, written);
        QFETCH(QString, notice);
        StorageRig rig;
        // Each file gets a different number of points, so a copy compared with the wrong source
        // would differ.
        const QStringList files{"Line 7/0001.csv", "Line 7/0002.csv", "Line 7/0003.csv", "Line 8/0001.csv", "Line 8/0002.csv"};
        for (qsizetype i = 0; i < files.size(); ++i)
            rig.host.put(QStringLiteral("card/") + files.at(i), StorageRig::points(int(i) + 1));
        const QString card = rig.openFolder(QStringLiteral("card"));
        const QString out = rig.host.path(QStringLiteral("out"));
        // Copy flows need "out" open as a second folder and pick it through the chooser; export
        // flows write into it directly.
        const bool copies = flow == QLatin1String("copy") || flow == QLatin1String("all");
        if (copies) {
            rig.openFolder(QStringLiteral("out"));
            rig.transfers().setChooser([&](QString, QStringList options, QString) -> QCoro::Task<std::optional<int>> {
                // Picks "out" by its index among the offered folders.
                co_return int(options.indexOf(out));
            });
        } else {
            QDir().mkpath(out);
            // Only the per-file mode asks for a folder; the single-workbook mode is left without a
            // scripted save answer.
            if (flow == QLatin1String("files"))
                rig.host.dialogs().scriptFolder(out);
        }
        if (cancelAfter == 0)
            rig.store.cancelTask();
        int done = 0;
        connect(&rig.store, &StorageStore::taskChanged, this, [&] {
            // Counts finished files as in pulledCable and cancels once the row's number is
            // reached; with 0 it never fires.
            if (rig.store.task() && rig.store.task()->done > 0 && ++done == cancelAfter)
                rig.store.cancelTask();
        });

        if (flow == QLatin1String("all"))
            rig.clock.run(rig.transfers().saveAllProjectsNotify(card));
        else if (flow == QLatin1String("copy"))
            rig.clock.run(rig.transfers().saveProjectToPc(card, QStringLiteral("Line 7")));
        else
            rig.clock.run(rig.transfers().exportXlsxNotify({card, QStringLiteral("Line 7"), QStringLiteral("metr"), flow, std::nullopt}));

        const QString shown = rig.store.notice().value_or(QString());
        // Only the notice's beginning is fixed by the row, so a prefix check is used.
        QVERIFY2(shown.startsWith(notice), qPrintable(shown));
        QVERIFY(!rig.store.error());
        QVERIFY(!rig.store.task());
        QVERIFY(!rig.store.busy());
        const QStringList found = filesUnder(out);
        QCOMPARE(found.size(), written);
        for (const QString &file : found) {
            const QByteArray content = contentOf(out + u'/' + file);
            if (copies)
                QCOMPARE(content, contentOf(rig.host.path(QStringLiteral("card/") + file)));
            else
                QVERIFY(zipEntries(content).contains(QStringLiteral("xl/worksheets/sheet1.xml")));
        }
        if (flow == QLatin1String("book"))
            QVERIFY(rig.host.dialogs().suggestedNames().isEmpty());
    }

    void savesSayWhereTheFilesWent_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("notice"); // "%1": the path saved to
        QTest::newRow("a file as it is") << "file" << "Saved: %1/0001.csv";
        QTest::newRow("the open file as CSV") << "open" << "Saved: %1/0001.csv";
        QTest::newRow("one workbook") << "book" << "Exported to an XLSX workbook: 1 files, a sheet per file → %1/Line 7.xlsx";
        QTest::newRow("a workbook per file") << "files" << "Exported XLSX files: 1 → %1";
    }

    // The notice names where the files went and offers that folder, which opens
    // in the desktop's file manager.
    void savesSayWhereTheFilesWent()
    {
        QFETCH(QString, flow);
        QFETCH(QString, notice);
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/Line 7/0001.csv"), StorageRig::points(2));
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("Line 7"), QStringLiteral("metr")}));
        const QString out = rig.host.path(QStringLiteral("out"));
        QDir().mkpath(out);
        if (flow == QLatin1String("files"))
            rig.host.dialogs().scriptFolder(out);
        else
            rig.host.dialogs().scriptSaveFile(out + (flow == QLatin1String("book") ? QStringLiteral("/Line 7.xlsx") : QStringLiteral("/0001.csv")));

        if (flow == QLatin1String("file")) {
            rig.clock.run(rig.transfers().saveToPc(QStringLiteral("0001.csv")));
        } else if (flow == QLatin1String("open")) {
            rig.clock.run(rig.store.openFile(QStringLiteral("0001.csv")));
            rig.clock.run(rig.transfers().exportOpenFile(QStringLiteral("csv")));
        } else {
            rig.clock.run(rig.transfers().exportXlsxNotify({id, QStringLiteral("Line 7"), QStringLiteral("metr"), flow, std::nullopt}));
        }
        QCOMPARE(rig.store.notice().value_or(QString()), notice.arg(out));
        // The notice also keeps the folder the files went to.
        QCOMPARE(rig.store.noticeFolder(), out);

        rig.clock.run(rig.transfers().showNoticeFolder());
        // Showing it launches the folder as a file URL.
        QCOMPARE(rig.host.launched(), QStringList{QUrl::fromLocalFile(out).toString()});
        QVERIFY(!rig.store.error());
        rig.store.clearNotice();
        // Clearing the notice clears its folder too.
        QCOMPARE(rig.store.noticeFolder(), QString());
    }

    // A desktop without a file manager: the error line names the folder, the notice stays.
    void aFolderThatCannotBeShownIsSaid()
    {
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/Line 7/0001.csv"), StorageRig::points(2));
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("Line 7"), QStringLiteral("metr")}));
        const QString out = rig.host.path(QStringLiteral("out"));
        QDir().mkpath(out);
        rig.host.dialogs().scriptSaveFile(out + QStringLiteral("/0001.csv"));
        rig.clock.run(rig.transfers().saveToPc(QStringLiteral("0001.csv")));

        // Every later launch fails with this message.
        rig.host.failLaunches(QStringLiteral("execv: No such file or directory"));
        rig.clock.run(rig.transfers().showNoticeFolder());
        // The error combines the folder path with the launcher's message.
        QCOMPARE(rig.error(), QStringLiteral("Could not open the folder %1: execv: No such file or directory").arg(out));
        // The failed launch leaves the notice's folder in place.
        QCOMPARE(rig.store.noticeFolder(), out);
    }

    void exportMenuRunsBothModes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QVariant>("names");
        QTest::addColumn<bool>("enabled");
        // The count decides whether the items are enabled; names are passed through only when
        // given.
        QTest::newRow("ticked files") << 3 << QVariant(QStringList{"0001.csv"}) << true;
        QTest::newRow("whole section") << 3 << QVariant() << true;
        QTest::newRow("empty section") << 0 << QVariant() << false;
    }

    // Through the store's QML entry: the items' requests read back as the ones to run.
    void exportMenuRunsBothModes()
    {
        QFETCH(int, count);
        QFETCH(QVariant, names);
        QFETCH(bool, enabled);
        StorageRig rig;
        // The labels for both modes come from the arguments rather than from the store.
        QVariantMap args{{"sourceId", "folder:/x"}, {"prj", "Line 7"}, {"kind", "b"}, {"count", count},
                         {"book", "One workbook"}, {"files", "A workbook per file"}};
        if (names.isValid())
            args.insert(QStringLiteral("names"), names);
        const QVariantList items = rig.store.exportMenu(args);
        // One item per mode, "book" then "files".
        QCOMPARE(items.size(), 2);
        // The store adds an ellipsis to each label.
        QCOMPARE(items.at(0).toMap().value("label").toString(), QStringLiteral("One workbook…"));
        QCOMPARE(items.at(1).toMap().value("label").toString(), QStringLiteral("A workbook per file…"));
        const QStringList modes{"book", "files"};
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QVariantMap item = items.at(i).toMap();
            // Both items follow the same rule: enabled only when the section has files.
            QCOMPARE(item.value("enabled").toBool(), enabled);
            // The item's request map reads back as a full export request.
            const auto request = StorageTransfers::ExportRequest::fromMap(item.value("request").toMap());
            QCOMPARE(request.mode, modes.at(i));
            QCOMPARE(request.sourceId, QStringLiteral("folder:/x"));
            QCOMPARE(request.prj, QStringLiteral("Line 7"));
            QCOMPARE(request.kind, QStringLiteral("b"));
            // Names appear in the request only when they were in the arguments.
            QCOMPARE(request.names.has_value(), names.isValid());
            if (request.names)
                QCOMPARE(*request.names, names.toStringList());
        }
    }

    void openFileExports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QByteArray>("rows"); // CSV only
        QTest::newRow("points csv") << "metr" << "0001.csv" << StorageRig::points(2) << "csv" << "0001.csv"
                                    << QByteArray("\r\n1;31.01.2024;12:34:56;10,50;5920;");
        QTest::newRow("points xlsx") << "metr" << "0001.csv" << StorageRig::points(2) << "xlsx" << "0001.xlsx" << QByteArray();
        // B-scan values become numbered rows with two decimals and a comma, a zero included: "0"
        // and "10.50" give "1;0,00" and "2;10,50".
        QTest::newRow("b-scan csv, zero kept") << "b" << "240131123456.csv" << QByteArray("B-Scan\r\n0\r\n10.50\r\n") << "csv"
                                               << "240131123456.csv" << QByteArray("1;0,00\r\n2;10,50\r\n");
        QTest::newRow("b-scan xlsx") << "b" << "240131123456.csv" << QByteArray("B-Scan\r\n10.50\r\n") << "xlsx"
                                     << "240131123456.xlsx" << QByteArray();
    }

    // In the Ukrainian interface: decimal commas and the Ukrainian numeric date.
    void openFileExports()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, format);
        QFETCH(QString, offered);
        QFETCH(QByteArray, rows);
        // Switched before the rig is built, so the export runs in Ukrainian.
        setLocale(QStringLiteral("uk"));
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        // B-scan files live in the project's b-scan subfolder; points files sit in the project
        // folder itself.
        const QString folder = kind == QLatin1String("b") ? QStringLiteral("card/P1/b-scan/") : QStringLiteral("card/P1/");
        rig.host.put(folder + file, content);
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P1"), kind}));
        rig.clock.run(rig.store.openFile(file));
        QDir().mkpath(rig.host.path(QStringLiteral("out")));
        // The saved path has no extension; only the content is checked, the offered name
        // separately.
        rig.host.dialogs().scriptSaveFile(rig.host.path(QStringLiteral("out/saved")));
        rig.clock.run(rig.transfers().exportOpenFile(format));
        // Reset before any check, because a failing QCOMPARE returns early and would leave
        // Ukrainian set for the tests after it.
        setLocale(QStringLiteral("en"));

        // The offered name keeps the base name and takes the chosen format's extension.
        QCOMPARE(rig.host.dialogs().suggestedNames(), QStringList{offered});
        const QByteArray saved = rig.host.content(QStringLiteral("out/saved"));
        if (format == QLatin1String("xlsx"))
            QVERIFY(zipEntries(saved).contains(QStringLiteral("xl/worksheets/sheet1.xml")));
        else
            QVERIFY2(saved.contains(rows), saved.constData());
        QVERIFY(!rig.store.error());
        QVERIFY(!rig.store.busy());
    }
};

// Runs the tests with a core application, without a GUI.
QTEST_GUILESS_MAIN(TestStorageTransfers)
#include "tst_storagetransfers.moc"
