// SPDX-License-Identifier: MIT
#include "connectionmanager.h"
#include "localization.h"
#include "loopbacktransport.h"
#include "protocoldetection.h"
#include "storagenames.h"
#include "storagerig.h"

#include <QDir>
#include <QTest>

namespace {

using Selection = StorageStore::Selection;

// Returns the record count of the first file whose name matches exactly. It returns nullopt when
// no file has that name or when its count is unset.
std::optional<int> recordsOf(const QList<FileEntry> &files, const QString &name)
{
    for (const FileEntry &file : files) {
        if (file.name == name)
            return file.records;
    }
    return std::nullopt;
}

} // namespace

class TestStorageStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void initAddsStoredRootsOpenFolderAddsAndCloseForgets()
    {
        StorageRig rig;
        const QString first = rig.host.pickRoot(QStringLiteral("card"));
        const QString second = rig.host.pickRoot(QStringLiteral("copy"));
        QDir().mkpath(rig.host.path(QStringLiteral("card/Line 7")));
        // init adds a folder source for each root already picked on the host, in the order they
        // were picked.
        rig.clock.run(rig.store.init());

        QCOMPARE(rig.store.sources().size(), 2);
        const StorageStore::SourceRecord card = rig.store.sources().at(0);
        // Folder source ids are kFolderPrefix followed by the root path.
        QCOMPARE(card.id, StorageStore::kFolderPrefix + first);
        QCOMPARE(card.label, QStringLiteral("card"));
        QCOMPARE(card.state, QStringLiteral("ready"));
        QCOMPARE(card.root, first);
        QVERIFY(rig.store.isExpanded(card.id));
        // Sources start expanded with their projects already listed, the root first.
        QCOMPARE(StorageRig::projectNames(rig.store.projects(card.id)), (QStringList{"", "Line 7"}));
        QCOMPARE(StorageRig::projectNames(rig.store.projects(StorageStore::kFolderPrefix + second)), QStringList{""});

        // Later calls do nothing.
        rig.host.pickRoot(QStringLiteral("third"));
        rig.clock.run(rig.store.init());
        QCOMPARE(rig.store.sources().size(), 2);

        // A cancelled pick ends quietly; a picked folder opens once.
        rig.host.dialogs().scriptFolder(std::nullopt);
        // scriptFolder(nullopt) makes the next folder dialog return no folder.
        rig.clock.run(rig.store.openFolder());
        QCOMPARE(rig.store.sources().size(), 2);
        // rig.openFolder picks the named folder and returns the id of the new source.
        const QString third = rig.openFolder(QStringLiteral("third"));
        rig.openFolder(QStringLiteral("third"));
        QCOMPARE(rig.store.sources().size(), 3);
        QCOMPARE(rig.store.sources().last().id, third);
        QVERIFY(!rig.store.error());

        rig.clock.run(rig.store.select(Selection{card.id, QStringLiteral("Line 7"), QStringLiteral("metr")}));
        // Closing the source that holds the selection clears the selection and removes the root
        // from the host's stored folder_roots list.
        rig.clock.run(rig.store.close(StorageStore::kFolderPrefix + first));
        QCOMPARE(rig.store.sources().size(), 2);
        QVERIFY(rig.store.projects(StorageStore::kFolderPrefix + first).isEmpty());
        QVERIFY(!rig.store.selection());
        QVERIFY(!rig.host.call(QStringLiteral("folder_roots")).toStringList().contains(first));
    }

    void failedListingMarksOnlyThatSource()
    {
        StorageRig rig;
        const QString good = rig.openFolder(QStringLiteral("good"));
        const QString gone = rig.openFolder(QStringLiteral("gone"));
        QDir(rig.host.path(QStringLiteral("gone"))).removeRecursively();
        // The listing of the removed folder fails. Only that source is marked error with its own
        // error set, and the store-wide error stays clear.
        rig.clock.run(rig.store.loadProjects(gone));
        rig.clock.run(rig.store.loadProjects(good));
        QCOMPARE(rig.store.sourceRecord(gone)->state, QStringLiteral("error"));
        QVERIFY(rig.store.sourceRecord(gone)->error);
        QCOMPARE(rig.store.sourceRecord(good)->state, QStringLiteral("ready"));
        QVERIFY(!rig.store.error());
    }

    void selectListsFilesAndKeepsTicksOnlyForTheSameSection()
    {
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), StorageRig::points(2));
        rig.host.put(QStringLiteral("card/P1/0002.csv"), StorageRig::points(1));
        rig.host.put(QStringLiteral("card/P2/a-scan/1.scan"), QByteArray(8, '\0'));
        // Section "metr" lists a project's points files.
        const Selection p1{id, QStringLiteral("P1"), QStringLiteral("metr")};

        rig.clock.run(rig.store.select(p1));
        QCOMPARE(StorageRig::fileNames(rig.store.files()), (QStringList{"0001.csv", "0002.csv"}));
        QCOMPARE(recordsOf(rig.store.files(), QStringLiteral("0001.csv")), std::optional<int>(2));
        QVERIFY(!rig.store.filesLoading());
        // openFile reads the named file from the selected section and keeps it as the store's open
        // file.
        rig.clock.run(rig.store.openFile(QStringLiteral("0001.csv")));
        // A points file is kept as its rows; its bytes stay with the source.
        QCOMPARE(rig.store.openFile()->points->recordCount, 2);
        QVERIFY(rig.store.openFile()->data.isEmpty());
        rig.store.setChecked({QStringLiteral("0001.csv"), QStringLiteral("0002.csv")});

        // The same section again keeps the ticks and the open file; a ticked file that
        // went away is unticked.
        QFile::remove(rig.host.path(QStringLiteral("card/P1/0002.csv")));
        rig.clock.run(rig.store.select(p1));
        QCOMPARE(rig.store.checked(), QStringList{"0001.csv"});
        QVERIFY(rig.store.openFile());

        // Another project's A-scans: no ticks, no open file.
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P2"), QStringLiteral("a")}));
        QVERIFY(rig.store.checked().isEmpty());
        QVERIFY(!rig.store.openFile());
        QCOMPARE(StorageRig::fileNames(rig.store.files()), QStringList{"1.scan"});

        // A failed read leaves the open file as it was.
        rig.clock.run(rig.store.openFile(QStringLiteral("missing.scan")));
        // rig.error() gives the store's error text, here "Not found: " followed by the file name.
        QCOMPARE(rig.error(), QStringLiteral("Not found: missing.scan"));
        QVERIFY(!rig.store.openFile());
    }

    void staleFileListingIsDropped()
    {
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), StorageRig::points(1));
        rig.host.put(QStringLiteral("card/P2/0009.csv"), StorageRig::points(1));

        // Both listings are under way; the first answers for a selection that is gone.
        QCoro::Task<> first = rig.store.select(Selection{id, QStringLiteral("P1"), QStringLiteral("metr")});
        QCoro::Task<> second = rig.store.select(Selection{id, QStringLiteral("P2"), QStringLiteral("metr")});
        QStringList seen;
        // Records every file list the store publishes, to prove that the stale list for P1 never
        // reaches filesChanged.
        connect(&rig.store, &StorageStore::filesChanged, this, [&] { seen.append(StorageRig::fileNames(rig.store.files())); });
        rig.clock.run(std::move(first));
        rig.clock.run(std::move(second));
        QCOMPARE(StorageRig::fileNames(rig.store.files()), QStringList{"0009.csv"});
        QVERIFY2(!seen.contains(QStringLiteral("0001.csv")), qPrintable(seen.join(',')));

        // Cleared while listing: the answer is thrown away.
        QCoro::Task<> listing = rig.store.loadFiles();
        rig.store.clearSelection();
        rig.clock.run(std::move(listing));
        QVERIFY(rig.store.files().isEmpty());
        // The dropped answer still lowers the loading flag.
        QVERIFY(!rig.store.filesLoading());
    }

    // A file read that ends after the user opened another file, closed it or picked
    // another section does not open it. (Whether a failed read ends before the next
    // request depends on the host's thread, so failures are not raced here.)
    void staleFileReadIsDropped()
    {
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), StorageRig::points(1));
        rig.host.put(QStringLiteral("card/P1/0002.csv"), StorageRig::points(2));
        rig.host.put(QStringLiteral("card/P2/0009.csv"), StorageRig::points(1));
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P1"), QStringLiteral("metr")}));

        QCoro::Task<> first = rig.store.openFile(QStringLiteral("0001.csv"));
        QCoro::Task<> second = rig.store.openFile(QStringLiteral("0002.csv"));
        // The later request finishes first. When the earlier one ends it is dropped, so 0002.csv
        // stays open.
        rig.clock.run(std::move(second));
        rig.clock.run(std::move(first));
        QCOMPARE(rig.store.openFile()->name, QStringLiteral("0002.csv"));

        QCoro::Task<> closed = rig.store.openFile(QStringLiteral("0001.csv"));
        // closeFile while the read is pending leaves nothing open after the read ends.
        rig.store.closeFile();
        rig.clock.run(std::move(closed));
        QVERIFY(!rig.store.openFile());

        QCoro::Task<> moved = rig.store.openFile(QStringLiteral("0001.csv"));
        // Selecting P2 while P1's file is still being read drops that read.
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P2"), QStringLiteral("metr")}));
        rig.clock.run(std::move(moved));
        QVERIFY(!rig.store.openFile());
    }

    // A's listing fails while B's, selected after it, is still on its way: the
    // failure belongs to a selection that is gone and touches nothing of B's.
    void staleFailedListingLeavesTheNewSelectionAlone()
    {
        StorageRig rig;
        SimOptions slow;
        // lateAnswerMs of 200 delays the gauge's answers, so the second listing is still pending
        // when the first fails.
        slow.lateAnswerMs = 200;
        rig.connectGauge(slow);
        const ProjectEntry project = rig.gaugeProjectWithPoints();

        QCoro::Task<> first = rig.store.select(Selection{StorageStore::kDeviceId, QStringLiteral("no such project"), QStringLiteral("metr")});
        QCoro::Task<> second = rig.store.select(Selection{StorageStore::kDeviceId, project.name, QStringLiteral("metr")});
        rig.clock.run(std::move(first));
        // The stale failure sets no error. The loading flag stays up for the pending selection,
        // and no files show yet.
        QVERIFY2(!rig.store.error(), qPrintable(rig.error()));
        QVERIFY(rig.store.filesLoading());
        QVERIFY(rig.store.files().isEmpty());

        rig.clock.run(std::move(second));
        QCOMPARE(rig.store.files().size(), project.metr);
        QVERIFY(!rig.store.filesLoading());
        QVERIFY(!rig.store.error());
    }

    void changesReloadTheSelectionAndTheOpenFile()
    {
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), StorageRig::points(1));
        rig.host.put(QStringLiteral("card/P1/0002.csv"), StorageRig::points(1));
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P1"), QStringLiteral("metr")}));

        // The default new file name is the next free number with .csv, so after 0001 and 0002 it
        // is 0003.csv.
        QCOMPARE(rig.store.newFileDefault(), QStringLiteral("0003.csv"));
        // createFile adds .csv and opens the new file. It also reloads the project list, so P1's
        // entry now counts 3 points files.
        QCOMPARE(rig.clock.run(rig.store.createFile(QStringLiteral("line 5"))), std::optional<QString>("line 5.csv"));
        QCOMPARE(rig.store.openFile()->name, QStringLiteral("line 5.csv"));
        QCOMPARE(rig.store.openFile()->points->serial, QStringLiteral("01234"));
        QCOMPARE(rig.store.openFile()->points->recordCount, 0);
        QCOMPARE(rig.store.projects(id).at(1).metr, 3);

        rig.clock.run(rig.store.renameFile(QStringLiteral("line 5.csv"), QStringLiteral("Line 6")));
        QCOMPARE(rig.store.openFile()->name, QStringLiteral("Line 6.csv"));

        rig.store.setChecked({QStringLiteral("0001.csv"), QStringLiteral("Line 6.csv")});
        // Deleting the open, ticked files reloads the list, clears their ticks, closes the open
        // file and leaves busy cleared.
        rig.clock.run(rig.store.deleteFiles({QStringLiteral("0001.csv"), QStringLiteral("Line 6.csv")}));
        QCOMPARE(StorageRig::fileNames(rig.store.files()), QStringList{"0002.csv"});
        QVERIFY(rig.store.checked().isEmpty());
        QVERIFY(!rig.store.openFile());
        QVERIFY(!rig.store.busy());

        // A refused change shows its text and still reloads.
        QDir().mkpath(rig.host.path(QStringLiteral("card/P2")));
        // "p2" matches the existing folder P2 in any letter case, so nullopt comes back and the
        // error line gets the localized text.
        QCOMPARE(rig.clock.run(rig.store.createProject(id, QStringLiteral("p2"))), std::nullopt);
        QCOMPARE(rig.error(), QStringLiteral("This name already exists: p2"));
        QCOMPARE(StorageRig::projectNames(rig.store.projects(id)), (QStringList{"", "P1", "P2"}));

        // No numbered project exists yet, so the default is 0001.
        QCOMPARE(rig.store.newProjectDefault(id), QStringLiteral("0001"));
        QCOMPARE(rig.clock.run(rig.store.createProject(id, QStringLiteral("0001"))), std::optional<QString>("0001"));
        // A created project is expanded in the tree. Its key is the source id, then '/', then the
        // project name.
        QVERIFY(rig.store.isExpanded(id + QStringLiteral("/0001")));

        // Renaming the selected project keeps the section; deleting it clears the selection.
        rig.clock.run(rig.store.renameProject(id, QStringLiteral("P1"), QStringLiteral("Line 7")));
        QCOMPARE(*rig.store.selection(), (Selection{id, QStringLiteral("Line 7"), QStringLiteral("metr")}));
        // The renamed project's files are listed again, still just 0002.csv.
        QCOMPARE(StorageRig::fileNames(rig.store.files()), QStringList{"0002.csv"});
        rig.clock.run(rig.store.deleteProject(id, QStringLiteral("Line 7")));
        QVERIFY(!rig.store.selection());
        QVERIFY(rig.store.files().isEmpty());
    }

    void conflictShowsTheMessageAndRereadsTheFile()
    {
        StorageRig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), StorageRig::points(3));
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P1"), QStringLiteral("metr")}));
        rig.clock.run(rig.store.openFile(QStringLiteral("0001.csv")));

        rig.host.put(QStringLiteral("card/P1/0001.csv"), StorageRig::points(4)); // the gauge appended one
        // deleteRecord takes an index and the record count the store last saw. 3 against the
        // file's real count of 4 is a conflict.
        rig.clock.run(rig.store.deleteRecord(0, 3));
        // The conflict shows the localized conflict text rather than the raw code. The open file
        // and the listing are then read again with 4 records.
        QCOMPARE(rig.error(), translate(QStringLiteral("storage.err.conflict")));
        QCOMPARE(rig.store.openFile()->points->recordCount, 4);
        QCOMPARE(rig.store.files().at(0).records, std::optional<int>(4));

        // With the fresh count of 4 the deletion goes through and leaves 3.
        rig.clock.run(rig.store.deleteRecord(0, 4));
        QCOMPARE(rig.store.openFile()->points->recordCount, 3);
    }

    void gaugeSourceFollowsTheConnection()
    {
        StorageRig rig;
        rig.openFolder(QStringLiteral("card"));
        rig.connectGauge();
        // connectGauge adds the gauge source ahead of the folder source.
        QCOMPARE(rig.store.sources().size(), 2);
        const StorageStore::SourceRecord device = rig.store.sources().first();
        QCOMPARE(device.id, StorageStore::kDeviceId);
        QCOMPARE(device.kind, QStringLiteral("device"));
        QCOMPARE(device.label, QStringLiteral("VG-100 · SN 01234"));
        // The gauge source starts expanded with its projects listed: the root plus at least one
        // more.
        QVERIFY(rig.store.isExpanded(device.id));
        QVERIFY(rig.store.projects(device.id).size() > 1);

        // The same client again changes nothing; none removes the source and its selection.
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        rig.clock.run(rig.store.select(Selection{StorageStore::kDeviceId, project.name, QStringLiteral("metr")}));
        rig.clock.run(rig.store.syncDevice(rig.client));
        QVERIFY(rig.store.selection());
        rig.store.setMscBlocked(true);
        // Removing the gauge also lowers the msc flag that was set just before.
        rig.clock.run(rig.store.syncDevice(nullptr));
        QCOMPARE(rig.store.sources().size(), 1);
        QVERIFY(rig.store.projects(StorageStore::kDeviceId).isEmpty());
        QVERIFY(!rig.store.selection());
        QVERIFY(!rig.store.mscBlocked());
    }

    void gaugeEventsRefreshTheSelection()
    {
        StorageRig rig;
        rig.connectGauge();
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        rig.clock.run(rig.store.select(Selection{StorageStore::kDeviceId, project.name, QStringLiteral("metr")}));
        const QString file = rig.store.files().first().name;
        rig.clock.run(rig.store.openFile(file));

        // A new file made on the gauge behind the store's back appears after its event.
        const QString created = rig.clock.run(rig.client->metrCreate(project.name, QStringLiteral("extra.csv")));
        rig.clock.run(rig.store.idle());
        QVERIFY(StorageRig::fileNames(rig.store.files()).contains(created));
        QVERIFY(rig.store.openFile());

        // The selected project deleted on the gauge: no selection, no open file.
        rig.clock.run(rig.client->prjDelete(project.name));
        rig.clock.run(rig.store.idle());
        QVERIFY(!rig.store.selection());
        QVERIFY(!rig.store.openFile());
        // The deleted project also leaves the project list, and no error is set.
        QVERIFY(!StorageRig::projectNames(rig.store.projects(StorageStore::kDeviceId)).contains(project.name));
        QVERIFY(!rig.store.error());
    }

    void usbDriveRefusalRaisesTheFlagNotTheErrorLine()
    {
        StorageRig rig;
        rig.connectGauge();
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        rig.clock.run(rig.client->msc(true));
        // With the gauge's USB drive on, the refused change returns nullopt. It raises mscBlocked
        // instead of setting the error line, and busy is cleared.
        QCOMPARE(rig.clock.run(rig.store.createProject(StorageStore::kDeviceId, QStringLiteral("New"))), std::nullopt);
        QVERIFY(rig.store.mscBlocked());
        QVERIFY(!rig.store.error());
        QVERIFY(!rig.store.busy());

        rig.clock.run(rig.client->msc(false));
        // With the drive off, makeCurrent followed by idle leaves the flag lowered, and only the
        // chosen project is marked current.
        rig.clock.run(rig.store.makeCurrent(StorageStore::kDeviceId, project.name));
        rig.clock.run(rig.store.idle());
        QVERIFY(!rig.store.mscBlocked());
        for (const ProjectEntry &entry : rig.store.projects(StorageStore::kDeviceId))
            QCOMPARE(entry.current, entry.name == project.name);

        rig.clock.run(rig.store.select(Selection{StorageStore::kDeviceId, project.name, QStringLiteral("metr")}));
        const QString last = rig.store.files().last().name;
        // makeActive marks the chosen file active once the store has handled the change.
        rig.clock.run(rig.store.makeActive(last));
        rig.clock.run(rig.store.idle());
        QCOMPARE(rig.store.files().last().active, std::optional<bool>(true));
    }

    void columnWidths_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("tree");
        QTest::addColumn<int>("files");
        // A missing setting gives the defaults, 260 and 440.
        QTest::newRow("absent") << QString() << 260 << 440;
        // The store keeps stored numbers as they are, even 5000, and does not fit them to any
        // workspace.
        QTest::newRow("both numbers") << R"({"tree":300,"files":5000})" << 300 << 5000;
        // Unless both keys hold numbers, both widths fall back to the defaults, so one missing key
        // or a string value resets the pair.
        QTest::newRow("one missing") << R"({"tree":300})" << 260 << 440;
        QTest::newRow("text") << R"({"tree":"300","files":500})" << 260 << 440;
        QTest::newRow("unreadable") << "{nope" << 260 << 440;
        // Numbers below the minimums are raised to them: 150.4 becomes 160 and −20 becomes 240.
        QTest::newRow("below the minimums") << R"({"tree":150.4,"files":-20})" << 160 << 240;
        // A number outside int's range resets the pair to the defaults.
        QTest::newRow("beyond int's range") << R"({"tree":1e300,"files":500})" << 260 << 440;
    }

    void columnWidths()
    {
        QFETCH(QString, stored);
        QFETCH(int, tree);
        QFETCH(int, files);
        QTemporaryDir temp;
        KeyValueStore settings(temp.filePath(QStringLiteral("s.ini")));
        // A null stored string stands for no saved setting.
        if (!stored.isNull())
            settings.write(StorageStore::kColumnsKey, stored);
        CommandHarness host;
        StorageStore store(host.commands(), &settings);
        QCOMPARE(store.treeWidth(), tree);
        QCOMPARE(store.filesWidth(), files);

        // setColumnWidths writes the pair to the settings, so a second store on the same settings
        // reads 324 and 500 back.
        store.setColumnWidths(324, 500);
        StorageStore again(host.commands(), &settings);
        QCOMPARE(again.treeWidth(), 324);
        QCOMPARE(again.filesWidth(), 500);
    }

    void dialogTexts()
    {
        QCOMPARE(StorageStore::projectNameProblem(QStringLiteral("  ")), nameErrorText(NameError::Empty));
        QCOMPARE(StorageStore::projectNameProblem(QStringLiteral(" Line 7 ")), QString());
        QCOMPARE(StorageStore::fileNameProblem(QStringLiteral("a/b")), nameErrorText(NameError::BadChar));
        QCOMPARE(StorageStore::fileNameProblem(QStringLiteral("line 5")), QString());

        const auto project = StorageStore::deleteProjectConfirm(QStringLiteral("Line 7"));
        QCOMPARE(project.title, QStringLiteral("Delete project?"));
        QVERIFY(project.text.startsWith(QStringLiteral("Project “Line 7” will be deleted")));

        // One file gets the singular title, and several files show their count in the title.
        QCOMPARE(StorageStore::deleteFilesConfirm({QStringLiteral("a.csv")}).title, QStringLiteral("Delete file?"));
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten.append(QStringLiteral("%1.csv").arg(i));
        const auto many = StorageStore::deleteFilesConfirm(ten);
        QCOMPARE(many.title, QStringLiteral("Delete files (10)?"));
        // The text lists at most eight names, one per line, followed by "…" when there are more.
        QCOMPARE(many.text.split(QLatin1Char('\n')), ten.mid(0, 8) + QStringList{"…"});
    }

    void attachedConnectionDrivesTheGaugeSourceAndTheUsbDriveBanner()
    {
        StorageRig rig;
        auto gauge = std::make_shared<VirtualGauge>(rig.clock, SimOptions());
        // The manager runs protocol detection on the rig's clock. Its second function returns a
        // null transport, and connect is given the transport directly below.
        ConnectionManager manager(
            rig.clock, [&rig](TransportPtr transport, Silence silence) { return detectProtocol(std::move(transport), rig.clock, silence); },
            [](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return TransportPtr(); });
        // attach lets the store follow the manager. After the connection and idle(), the gauge
        // source exists and the banner is down.
        rig.store.attach(manager);
        rig.clock.run(manager.connect(std::make_shared<LoopbackTransport>(gauge, QStringLiteral("demo"))));
        rig.clock.run(rig.store.idle());
        QVERIFY(rig.store.sourceRecord(StorageStore::kDeviceId));
        QVERIFY(!rig.store.mscBanner());

        // The gauge's drive on: the banner shows while the gauge's section is selected over USB.
        rig.clock.run(manager.v2()->msc(true));
        // refreshInfo alone does not raise the banner; it rises only once a gauge section is
        // selected.
        rig.clock.run(manager.refreshInfo());
        QVERIFY(!rig.store.mscBanner());
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        rig.clock.run(rig.store.select(Selection{StorageStore::kDeviceId, project.name, QStringLiteral("metr")}));
        QVERIFY(rig.store.mscBanner());

        // Its action turns the drive off, reads the information again and lowers the flag.
        rig.store.setMscBlocked(true);
        rig.clock.run(rig.store.turnOffUsbDrive());
        // The manager's information now shows the drive off, and the banner drops along with the
        // flag, with no error.
        QVERIFY(!manager.info()->msc);
        QVERIFY(!rig.store.mscBlocked());
        QVERIFY(!rig.store.mscBanner());
        QVERIFY(!rig.store.error());

        // The connection's end removes the gauge source.
        rig.clock.run(manager.disconnect());
        // The store acts on the disconnect only after idle(), and the gauge selection goes with
        // the source.
        rig.clock.run(rig.store.idle());
        QVERIFY(!rig.store.sourceRecord(StorageStore::kDeviceId));
        QVERIFY(!rig.store.selection());
    }
};

QTEST_GUILESS_MAIN(TestStorageStore)
#include "tst_storagestore.moc"

