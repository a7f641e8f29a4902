#include "commandharness.h"
#include "connectionmanager.h"
#include "keyvaluestore.h"
#include "localization.h"
#include "loopbacktransport.h"
#include "protocoldetection.h"
#include "storagenames.h"
#include "storagestore.h"
#include "virtualclock.h"
#include "virtualgauge.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Selection = StorageStore::Selection;

QByteArray points(int records)
{
    QByteArray bytes = "SerialId;01234\r\n";
    for (int i = 0; i < records; ++i)
        bytes += "24.01.31;12:34:56;10.5;5920;0;3\r\n";
    return bytes;
}

// Sorted: folders list in the file system's order.
QStringList fileNames(const QList<FileEntry> &files)
{
    QStringList names;
    for (const FileEntry &file : files)
        names.append(file.name);
    names.sort();
    return names;
}

std::optional<int> recordsOf(const QList<FileEntry> &files, const QString &name)
{
    for (const FileEntry &file : files) {
        if (file.name == name)
            return file.records;
    }
    return std::nullopt;
}

QStringList projectNames(const QList<ProjectEntry> &projects)
{
    QStringList names;
    for (const ProjectEntry &project : projects)
        names.append(project.name);
    return names;
}

// The names of the stored ZIP entries of a workbook (their local headers).
QStringList zipEntries(const QByteArray &zip)
{
    QStringList names;
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0 && at + 30 <= zip.size(); at = zip.indexOf("PK\x03\x04", at + 4)) {
        const int length = quint8(zip[at + 26]) | (quint8(zip[at + 27]) << 8);
        names.append(QString::fromUtf8(zip.mid(at + 30, length)));
    }
    return names;
}

// The store over the real folder and export commands on temporary folders, with
// the in-process virtual gauge on demand, all in virtual time.
struct Rig
{
    Rig()
        : settings(temp.filePath(QStringLiteral("settings.ini")))
        , store(host.commands(), &settings)
    {
    }

    ~Rig()
    {
        if (client)
            clock.run(client->disconnect());
    }

    // Picks a folder under the harness's temporary folder and opens it in the store.
    QString openFolder(const QString &folder)
    {
        QDir().mkpath(host.path(folder));
        host.dialogs().scriptFolder(host.path(folder));
        clock.run(store.openFolder());
        return StorageStore::kFolderPrefix + host.path(folder);
    }

    void connectGauge(SimOptions options = SimOptions())
    {
        gauge = std::make_shared<VirtualGauge>(clock, options);
        auto transport = std::make_shared<LoopbackTransport>(gauge, QStringLiteral("demo"));
        client = std::dynamic_pointer_cast<V2Client>(clock.run(detectProtocol(transport, clock)));
        clock.run(store.syncDevice(client));
    }

    // A gauge project with points files.
    ProjectEntry gaugeProjectWithPoints()
    {
        for (const ProjectEntry &project : store.projects(StorageStore::kDeviceId)) {
            if (!project.name.isEmpty() && project.metr > 0)
                return project;
        }
        qFatal("the sample data has no project with points files");
    }

    QString error() const { return store.error().value_or(QString()); }

    QTemporaryDir temp;
    KeyValueStore settings;
    CommandHarness host;
    VirtualClock clock;
    StorageStore store;
    std::shared_ptr<VirtualGauge> gauge;
    V2ClientPtr client;
};

} // namespace

class TestStorageStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void initAddsStoredRootsOpenFolderAddsAndCloseForgets()
    {
        Rig rig;
        const QString first = rig.host.pickRoot(QStringLiteral("card"));
        const QString second = rig.host.pickRoot(QStringLiteral("copy"));
        QDir().mkpath(rig.host.path(QStringLiteral("card/Line 7")));
        rig.clock.run(rig.store.init());

        QCOMPARE(rig.store.sources().size(), 2);
        const StorageStore::SourceRecord card = rig.store.sources().at(0);
        QCOMPARE(card.id, StorageStore::kFolderPrefix + first);
        QCOMPARE(card.label, QStringLiteral("card"));
        QCOMPARE(card.state, QStringLiteral("ready"));
        QCOMPARE(card.root, first);
        QVERIFY(rig.store.isExpanded(card.id));
        QCOMPARE(projectNames(rig.store.projects(card.id)), (QStringList{"", "Line 7"}));
        QCOMPARE(projectNames(rig.store.projects(StorageStore::kFolderPrefix + second)), QStringList{""});

        // Later calls do nothing.
        rig.host.pickRoot(QStringLiteral("third"));
        rig.clock.run(rig.store.init());
        QCOMPARE(rig.store.sources().size(), 2);

        // A cancelled pick ends quietly; a picked folder opens once.
        rig.host.dialogs().scriptFolder(std::nullopt);
        rig.clock.run(rig.store.openFolder());
        QCOMPARE(rig.store.sources().size(), 2);
        const QString third = rig.openFolder(QStringLiteral("third"));
        rig.openFolder(QStringLiteral("third"));
        QCOMPARE(rig.store.sources().size(), 3);
        QCOMPARE(rig.store.sources().last().id, third);
        QVERIFY(!rig.store.error());

        rig.clock.run(rig.store.select(Selection{card.id, QStringLiteral("Line 7"), QStringLiteral("metr")}));
        rig.clock.run(rig.store.close(StorageStore::kFolderPrefix + first));
        QCOMPARE(rig.store.sources().size(), 2);
        QVERIFY(rig.store.projects(StorageStore::kFolderPrefix + first).isEmpty());
        QVERIFY(!rig.store.selection());
        QVERIFY(!rig.host.call(QStringLiteral("folder_roots")).toStringList().contains(first));
    }

    void failedListingMarksOnlyThatSource()
    {
        Rig rig;
        const QString good = rig.openFolder(QStringLiteral("good"));
        const QString gone = rig.openFolder(QStringLiteral("gone"));
        QDir(rig.host.path(QStringLiteral("gone"))).removeRecursively();
        rig.clock.run(rig.store.loadProjects(gone));
        rig.clock.run(rig.store.loadProjects(good));
        QCOMPARE(rig.store.sourceRecord(gone)->state, QStringLiteral("error"));
        QVERIFY(rig.store.sourceRecord(gone)->error);
        QCOMPARE(rig.store.sourceRecord(good)->state, QStringLiteral("ready"));
        QVERIFY(!rig.store.error());
    }

    void selectListsFilesAndKeepsTicksOnlyForTheSameSection()
    {
        Rig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), points(2));
        rig.host.put(QStringLiteral("card/P1/0002.csv"), points(1));
        rig.host.put(QStringLiteral("card/P2/a-scan/1.scan"), QByteArray(8, '\0'));
        const Selection p1{id, QStringLiteral("P1"), QStringLiteral("metr")};

        rig.clock.run(rig.store.select(p1));
        QCOMPARE(fileNames(rig.store.files()), (QStringList{"0001.csv", "0002.csv"}));
        QCOMPARE(recordsOf(rig.store.files(), QStringLiteral("0001.csv")), std::optional<int>(2));
        QVERIFY(!rig.store.filesLoading());
        rig.clock.run(rig.store.openFile(QStringLiteral("0001.csv")));
        QCOMPARE(rig.store.openFile()->data, points(2));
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
        QCOMPARE(fileNames(rig.store.files()), QStringList{"1.scan"});

        // A failed read leaves the open file as it was.
        rig.clock.run(rig.store.openFile(QStringLiteral("missing.scan")));
        QCOMPARE(rig.error(), QStringLiteral("Not found: missing.scan"));
        QVERIFY(!rig.store.openFile());
    }

    void staleFileListingIsDropped()
    {
        Rig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), points(1));
        rig.host.put(QStringLiteral("card/P2/0009.csv"), points(1));

        // Both listings are under way; the first answers for a selection that is gone.
        QCoro::Task<> first = rig.store.select(Selection{id, QStringLiteral("P1"), QStringLiteral("metr")});
        QCoro::Task<> second = rig.store.select(Selection{id, QStringLiteral("P2"), QStringLiteral("metr")});
        QStringList seen;
        connect(&rig.store, &StorageStore::filesChanged, this, [&] { seen.append(fileNames(rig.store.files())); });
        rig.clock.run(std::move(first));
        rig.clock.run(std::move(second));
        QCOMPARE(fileNames(rig.store.files()), QStringList{"0009.csv"});
        QVERIFY2(!seen.contains(QStringLiteral("0001.csv")), qPrintable(seen.join(',')));

        // Cleared while listing: the answer is thrown away.
        QCoro::Task<> listing = rig.store.loadFiles();
        rig.store.clearSelection();
        rig.clock.run(std::move(listing));
        QVERIFY(rig.store.files().isEmpty());
        QVERIFY(!rig.store.filesLoading());
    }

    // A's listing fails while B's, selected after it, is still on its way: the
    // failure belongs to a selection that is gone and touches nothing of B's.
    void staleFailedListingLeavesTheNewSelectionAlone()
    {
        Rig rig;
        SimOptions slow;
        slow.lateAnswerMs = 200;
        rig.connectGauge(slow);
        const ProjectEntry project = rig.gaugeProjectWithPoints();

        QCoro::Task<> first = rig.store.select(Selection{StorageStore::kDeviceId, QStringLiteral("no such project"), QStringLiteral("metr")});
        QCoro::Task<> second = rig.store.select(Selection{StorageStore::kDeviceId, project.name, QStringLiteral("metr")});
        rig.clock.run(std::move(first));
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
        Rig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), points(1));
        rig.host.put(QStringLiteral("card/P1/0002.csv"), points(1));
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P1"), QStringLiteral("metr")}));

        QCOMPARE(rig.store.newFileDefault(), QStringLiteral("0003.csv"));
        QCOMPARE(rig.clock.run(rig.store.createFile(QStringLiteral("line 5"))), std::optional<QString>("line 5.csv"));
        QCOMPARE(rig.store.openFile()->name, QStringLiteral("line 5.csv"));
        QCOMPARE(rig.store.openFile()->data, QByteArray("SerialId;01234\r\n"));
        QCOMPARE(rig.store.projects(id).at(1).metr, 3);

        rig.clock.run(rig.store.renameFile(QStringLiteral("line 5.csv"), QStringLiteral("Line 6")));
        QCOMPARE(rig.store.openFile()->name, QStringLiteral("Line 6.csv"));

        rig.store.setChecked({QStringLiteral("0001.csv"), QStringLiteral("Line 6.csv")});
        rig.clock.run(rig.store.deleteFiles({QStringLiteral("0001.csv"), QStringLiteral("Line 6.csv")}));
        QCOMPARE(fileNames(rig.store.files()), QStringList{"0002.csv"});
        QVERIFY(rig.store.checked().isEmpty());
        QVERIFY(!rig.store.openFile());
        QVERIFY(!rig.store.busy());

        // A refused change shows its text and still reloads.
        QDir().mkpath(rig.host.path(QStringLiteral("card/P2")));
        QCOMPARE(rig.clock.run(rig.store.createProject(id, QStringLiteral("p2"))), std::nullopt);
        QCOMPARE(rig.error(), QStringLiteral("This name already exists: p2"));
        QCOMPARE(projectNames(rig.store.projects(id)), (QStringList{"", "P1", "P2"}));

        QCOMPARE(rig.store.newProjectDefault(id), QStringLiteral("0001"));
        QCOMPARE(rig.clock.run(rig.store.createProject(id, QStringLiteral("0001"))), std::optional<QString>("0001"));
        QVERIFY(rig.store.isExpanded(id + QStringLiteral("/0001")));

        // Renaming the selected project keeps the section; deleting it clears the selection.
        rig.clock.run(rig.store.renameProject(id, QStringLiteral("P1"), QStringLiteral("Line 7")));
        QCOMPARE(*rig.store.selection(), (Selection{id, QStringLiteral("Line 7"), QStringLiteral("metr")}));
        QCOMPARE(fileNames(rig.store.files()), QStringList{"0002.csv"});
        rig.clock.run(rig.store.deleteProject(id, QStringLiteral("Line 7")));
        QVERIFY(!rig.store.selection());
        QVERIFY(rig.store.files().isEmpty());
    }

    void conflictShowsTheMessageAndRereadsTheFile()
    {
        Rig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), points(3));
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P1"), QStringLiteral("metr")}));
        rig.clock.run(rig.store.openFile(QStringLiteral("0001.csv")));

        rig.host.put(QStringLiteral("card/P1/0001.csv"), points(4)); // the gauge appended one
        rig.clock.run(rig.store.deleteRecord(0, 3));
        QCOMPARE(rig.error(), translate(QStringLiteral("storage.err.conflict")));
        QCOMPARE(rig.store.openFile()->data, points(4));
        QCOMPARE(rig.store.files().at(0).records, std::optional<int>(4));

        rig.clock.run(rig.store.deleteRecord(0, 4));
        QCOMPARE(rig.store.openFile()->data, points(3));
    }

    void gaugeSourceFollowsTheConnection()
    {
        Rig rig;
        rig.openFolder(QStringLiteral("card"));
        rig.connectGauge();
        QCOMPARE(rig.store.sources().size(), 2);
        const StorageStore::SourceRecord device = rig.store.sources().first();
        QCOMPARE(device.id, StorageStore::kDeviceId);
        QCOMPARE(device.kind, QStringLiteral("device"));
        QCOMPARE(device.label, QStringLiteral("VG-100 · SN 01234"));
        QVERIFY(rig.store.isExpanded(device.id));
        QVERIFY(rig.store.projects(device.id).size() > 1);

        // The same client again changes nothing; none removes the source and its selection.
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        rig.clock.run(rig.store.select(Selection{StorageStore::kDeviceId, project.name, QStringLiteral("metr")}));
        rig.clock.run(rig.store.syncDevice(rig.client));
        QVERIFY(rig.store.selection());
        rig.store.setMscBlocked(true);
        rig.clock.run(rig.store.syncDevice(nullptr));
        QCOMPARE(rig.store.sources().size(), 1);
        QVERIFY(rig.store.projects(StorageStore::kDeviceId).isEmpty());
        QVERIFY(!rig.store.selection());
        QVERIFY(!rig.store.mscBlocked());
    }

    void gaugeEventsRefreshTheSelection()
    {
        Rig rig;
        rig.connectGauge();
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        rig.clock.run(rig.store.select(Selection{StorageStore::kDeviceId, project.name, QStringLiteral("metr")}));
        const QString file = rig.store.files().first().name;
        rig.clock.run(rig.store.openFile(file));

        // A new file made on the gauge behind the store's back appears after its event.
        const QString created = rig.clock.run(rig.client->metrCreate(project.name, QStringLiteral("extra.csv")));
        rig.clock.run(rig.store.idle());
        QVERIFY(fileNames(rig.store.files()).contains(created));
        QVERIFY(rig.store.openFile());

        // The selected project deleted on the gauge: no selection, no open file.
        rig.clock.run(rig.client->prjDelete(project.name));
        rig.clock.run(rig.store.idle());
        QVERIFY(!rig.store.selection());
        QVERIFY(!rig.store.openFile());
        QVERIFY(!projectNames(rig.store.projects(StorageStore::kDeviceId)).contains(project.name));
        QVERIFY(!rig.store.error());
    }

    void usbDriveRefusalRaisesTheFlagNotTheErrorLine()
    {
        Rig rig;
        rig.connectGauge();
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        rig.clock.run(rig.client->msc(true));
        QCOMPARE(rig.clock.run(rig.store.createProject(StorageStore::kDeviceId, QStringLiteral("New"))), std::nullopt);
        QVERIFY(rig.store.mscBlocked());
        QVERIFY(!rig.store.error());
        QVERIFY(!rig.store.busy());

        rig.clock.run(rig.client->msc(false));
        rig.clock.run(rig.store.makeCurrent(StorageStore::kDeviceId, project.name));
        rig.clock.run(rig.store.idle());
        QVERIFY(!rig.store.mscBlocked());
        for (const ProjectEntry &entry : rig.store.projects(StorageStore::kDeviceId))
            QCOMPARE(entry.current, entry.name == project.name);

        rig.clock.run(rig.store.select(Selection{StorageStore::kDeviceId, project.name, QStringLiteral("metr")}));
        const QString last = rig.store.files().last().name;
        rig.clock.run(rig.store.makeActive(last));
        rig.clock.run(rig.store.idle());
        QCOMPARE(rig.store.files().last().active, std::optional<bool>(true));
    }

    void columnWidths_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("tree");
        QTest::addColumn<int>("files");
        QTest::newRow("absent") << QString() << 260 << 440;
        QTest::newRow("both numbers") << R"({"tree":300,"files":5000})" << 300 << 5000;
        QTest::newRow("one missing") << R"({"tree":300})" << 260 << 440;
        QTest::newRow("text") << R"({"tree":"300","files":500})" << 260 << 440;
        QTest::newRow("unreadable") << "{nope" << 260 << 440;
        QTest::newRow("below the minimums") << R"({"tree":150.4,"files":-20})" << 160 << 240;
        QTest::newRow("beyond int's range") << R"({"tree":1e300,"files":500})" << 260 << 440;
    }

    void columnWidths()
    {
        QFETCH(QString, stored);
        QFETCH(int, tree);
        QFETCH(int, files);
        QTemporaryDir temp;
        KeyValueStore settings(temp.filePath(QStringLiteral("s.ini")));
        if (!stored.isNull())
            settings.write(StorageStore::kColumnsKey, stored);
        CommandHarness host;
        StorageStore store(host.commands(), &settings);
        QCOMPARE(store.treeWidth(), tree);
        QCOMPARE(store.filesWidth(), files);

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

        QCOMPARE(StorageStore::deleteFilesConfirm({QStringLiteral("a.csv")}).title, QStringLiteral("Delete file?"));
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten.append(QStringLiteral("%1.csv").arg(i));
        const auto many = StorageStore::deleteFilesConfirm(ten);
        QCOMPARE(many.title, QStringLiteral("Delete files (10)?"));
        QCOMPARE(many.text.split(QLatin1Char('\n')), ten.mid(0, 8) + QStringList{"…"});
    }

    void saveToPcWritesTheFileUnchanged()
    {
        Rig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/P1/0001.csv"), points(2));
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P1"), QStringLiteral("metr")}));
        QDir().mkpath(rig.host.path(QStringLiteral("out")));
        rig.host.dialogs().scriptSaveFile(rig.host.path(QStringLiteral("out/copy.csv")));
        rig.clock.run(rig.store.saveToPc(QStringLiteral("0001.csv")));
        QCOMPARE(rig.host.content(QStringLiteral("out/copy.csv")), points(2));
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
        Rig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/Line 7/0003.csv"), points(2));
        rig.host.put(QStringLiteral("card/Line 7/0004.csv"), points(1));
        rig.host.put(QStringLiteral("card/b-scan/240131123456.csv"), "B-Scan\r\n1050\r\n0\r\n");
        rig.host.dialogs().scriptSaveFile(std::nullopt);
        StorageStore::ExportRequest request{id, project, kind, QStringLiteral("book"), std::nullopt};
        if (!names.isEmpty())
            request.names = names;
        QCOMPARE(rig.clock.run(rig.store.exportXlsx(request)).has_value(), false); // cancelled
        QCOMPARE(rig.host.dialogs().suggestedNames(), QStringList{offered});
        QVERIFY(!rig.store.error());
        QVERIFY(!rig.store.notice());
        QVERIFY(!rig.store.task());
        QVERIFY(!rig.store.busy());
    }

    void exportToOneWorkbook()
    {
        Rig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/Line 7/0010.csv"), points(2));
        rig.host.put(QStringLiteral("card/Line 7/0002.csv"), points(1));
        QDir().mkpath(rig.host.path(QStringLiteral("out")));
        rig.host.dialogs().scriptSaveFile(rig.host.path(QStringLiteral("out/book.xlsx")));
        QList<QVariant> progress;
        connect(&rig.store, &StorageStore::taskChanged, this, [&] { progress.append(rig.store.property("task")); });

        rig.clock.run(rig.store.exportXlsxNotify({id, QStringLiteral("Line 7"), QStringLiteral("metr"), QStringLiteral("book"), std::nullopt}));
        QCOMPARE(rig.store.notice().value_or(QString()), QStringLiteral("Exported to an XLSX workbook: 2 files, a sheet per file"));
        const QStringList entries = zipEntries(rig.host.content(QStringLiteral("out/book.xlsx")));
        QVERIFY2(entries.contains(QStringLiteral("xl/worksheets/sheet1.xml")), qPrintable(entries.join(',')));
        QVERIFY(entries.contains(QStringLiteral("xl/worksheets/sheet2.xml")));
        QVERIFY(!entries.contains(QStringLiteral("xl/worksheets/sheet3.xml")));
        // Progress: 0 of 2, 1, 2, then cleared.
        QCOMPARE(progress.size(), 4);
        QCOMPARE(progress.at(0).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Exporting “Line 7” to XLSX…"));
        QCOMPARE(progress.at(2).toMap().value(QStringLiteral("done")).toInt(), 2);
        QVERIFY(progress.at(3).isNull());
        QVERIFY(!rig.store.busy());
    }

    void exportFilesToAFolderAndEmptySections()
    {
        Rig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        rig.host.put(QStringLiteral("card/Line 7/0010.csv"), points(2));
        rig.host.put(QStringLiteral("card/Line 7/0002.csv"), points(1));
        QDir().mkpath(rig.host.path(QStringLiteral("exports")));
        rig.host.dialogs().scriptFolder(rig.host.path(QStringLiteral("exports")));
        const StorageStore::ExportRequest request{id, QStringLiteral("Line 7"), QStringLiteral("metr"), QStringLiteral("files"),
                                                  QStringList{"0010.csv", "0002.csv"}};
        rig.clock.run(rig.store.exportXlsxNotify(request));
        QCOMPARE(rig.store.notice().value_or(QString()),
                 QStringLiteral("Exported XLSX files: 2 → ") + rig.host.path(QStringLiteral("exports")));
        QCOMPARE(QDir(rig.host.path(QStringLiteral("exports"))).entryList(QDir::Files), (QStringList{"0002.xlsx", "0010.xlsx"}));
        QVERIFY(zipEntries(rig.host.content(QStringLiteral("exports/0002.xlsx"))).contains(QStringLiteral("xl/worksheets/sheet1.xml")));

        // An empty section writes nothing and says so.
        rig.host.dialogs().scriptFolder(rig.host.path(QStringLiteral("exports")));
        rig.clock.run(rig.store.exportXlsxNotify({id, QStringLiteral("Line 7"), QStringLiteral("b"), QStringLiteral("files"), std::nullopt}));
        QCOMPARE(rig.store.notice().value_or(QString()), QStringLiteral("The project has no points files"));
        QCOMPARE(QDir(rig.host.path(QStringLiteral("exports"))).entryList(QDir::Files).size(), 2);

        // A missing file ends the export with its message; the task line is cleared.
        rig.host.dialogs().scriptFolder(rig.host.path(QStringLiteral("exports")));
        rig.clock.run(rig.store.exportXlsxNotify({id, QStringLiteral("Line 7"), QStringLiteral("metr"), QStringLiteral("files"),
                                                  QStringList{"0002.csv", "gone.csv"}}));
        QCOMPARE(rig.error(), QStringLiteral("Not found: gone.csv"));
        QVERIFY(!rig.store.task());
        QVERIFY(!rig.store.busy());
    }

    void saveProjectFromTheGaugeAsksForAFolderFirst()
    {
        Rig rig;
        rig.connectGauge();
        const ProjectEntry project = rig.gaugeProjectWithPoints();

        rig.host.dialogs().scriptFolder(std::nullopt);
        rig.clock.run(rig.store.saveProjectToPc(StorageStore::kDeviceId, project.name));
        QVERIFY(!rig.store.notice());
        QVERIFY(!rig.store.error());
        QCOMPARE(rig.store.sources().size(), 1);

        QDir().mkpath(rig.host.path(QStringLiteral("pc")));
        rig.host.dialogs().scriptFolder(rig.host.path(QStringLiteral("pc")));
        rig.clock.run(rig.store.saveProjectToPc(StorageStore::kDeviceId, project.name));
        const int files = project.metr + project.a + project.b;
        QCOMPARE(rig.store.notice().value_or(QString()),
                 QStringLiteral("Copied %1 files: “%2” → pc").arg(files).arg(project.name));
        const QString target = StorageStore::kFolderPrefix + rig.host.path(QStringLiteral("pc"));
        const QList<ProjectEntry> copied = rig.store.projects(target);
        QCOMPARE(projectNames(copied), (QStringList{"", project.name}));
        QCOMPARE(copied.at(1).metr, project.metr);
        QCOMPARE(copied.at(1).a, project.a);
        QCOMPARE(copied.at(1).b, project.b);
        QVERIFY(!rig.store.task());
    }

    void saveAllProjectsCopiesEveryProject()
    {
        Rig rig;
        rig.connectGauge();
        const QString target = rig.openFolder(QStringLiteral("pc"));
        int expected = 0;
        QStringList withFiles{""};
        for (const ProjectEntry &project : rig.store.projects(StorageStore::kDeviceId)) {
            expected += project.metr + project.a + project.b;
            if (!project.name.isEmpty() && project.metr + project.a + project.b > 0)
                withFiles.append(project.name);
        }
        rig.clock.run(rig.store.saveAllProjectsNotify(StorageStore::kDeviceId));
        QCOMPARE(rig.store.notice().value_or(QString()), QStringLiteral("Saved all projects from the device: %1 files").arg(expected));
        QStringList copied = projectNames(rig.store.projects(target));
        copied.sort();
        withFiles.sort();
        QCOMPARE(copied, withFiles);
        for (const ProjectEntry &project : rig.store.projects(StorageStore::kDeviceId)) {
            if (project.name.isEmpty())
                continue;
            QCOMPARE(QDir(rig.host.path(QStringLiteral("pc/") + project.name + QStringLiteral("/a-scan"))).exists(), project.a > 0);
        }

        // Several folders: the choice is the chooser's; none chosen ends quietly.
        rig.openFolder(QStringLiteral("other"));
        QStringList offered;
        rig.store.setChooser([&](QString, QStringList options, QString button) -> QCoro::Task<std::optional<int>> {
            offered = options;
            offered.append(button);
            co_return std::nullopt;
        });
        rig.store.clearNotice();
        QCOMPARE(rig.clock.run(rig.store.saveAllProjects(StorageStore::kDeviceId)), std::nullopt);
        QCOMPARE(offered, (QStringList{rig.host.path(QStringLiteral("pc")), rig.host.path(QStringLiteral("other")), "Copy"}));
        QVERIFY(!rig.store.notice());
    }

    void exportMenuItemsRunBothModes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("files to export") << 3 << true;
        QTest::newRow("empty section") << 0 << false;
    }

    void exportMenuItemsRunBothModes()
    {
        QFETCH(int, count);
        QFETCH(bool, enabled);
        Rig rig;
        const StorageStore::ExportMenuArgs args{QStringLiteral("folder:/x"), QStringLiteral("Line 7"), QStringLiteral("b"),
                                                QStringList{"0001.csv"}, count, QStringLiteral("One workbook"),
                                                QStringLiteral("A workbook per file")};
        const QList<StorageStore::ExportMenuItem> items = rig.store.exportMenuItems(args);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).label, QStringLiteral("One workbook…"));
        QCOMPARE(items.at(1).label, QStringLiteral("A workbook per file…"));
        QCOMPARE(items.at(0).request.mode, QStringLiteral("book"));
        QCOMPARE(items.at(1).request.mode, QStringLiteral("files"));
        for (const StorageStore::ExportMenuItem &item : items) {
            QCOMPARE(item.enabled, enabled);
            QCOMPARE(item.request.sourceId, args.sourceId);
            QCOMPARE(item.request.prj, args.prj);
            QCOMPARE(item.request.kind, args.kind);
            QCOMPARE(item.request.names, args.names);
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
        QTest::newRow("points csv") << "metr" << "0001.csv" << points(2) << "csv" << "0001.csv"
                                    << QByteArray("\r\n1;31.01.2024;12:34:56;10,50;5920;");
        QTest::newRow("points xlsx") << "metr" << "0001.csv" << points(2) << "xlsx" << "0001.xlsx" << QByteArray();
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
        setLocale(QStringLiteral("uk"));
        Rig rig;
        const QString id = rig.openFolder(QStringLiteral("card"));
        const QString folder = kind == QLatin1String("b") ? QStringLiteral("card/P1/b-scan/") : QStringLiteral("card/P1/");
        rig.host.put(folder + file, content);
        rig.clock.run(rig.store.select(Selection{id, QStringLiteral("P1"), kind}));
        rig.clock.run(rig.store.openFile(file));
        QDir().mkpath(rig.host.path(QStringLiteral("out")));
        rig.host.dialogs().scriptSaveFile(rig.host.path(QStringLiteral("out/saved")));
        rig.clock.run(rig.store.exportOpenFile(format));
        setLocale(QStringLiteral("en"));

        QCOMPARE(rig.host.dialogs().suggestedNames(), QStringList{offered});
        const QByteArray saved = rig.host.content(QStringLiteral("out/saved"));
        if (format == QLatin1String("xlsx"))
            QVERIFY(zipEntries(saved).contains(QStringLiteral("xl/worksheets/sheet1.xml")));
        else
            QVERIFY2(saved.contains(rows), saved.constData());
        QVERIFY(!rig.store.error());
        QVERIFY(!rig.store.busy());
    }

    void attachedConnectionDrivesTheGaugeSourceAndTheUsbDriveBanner()
    {
        Rig rig;
        auto gauge = std::make_shared<VirtualGauge>(rig.clock, SimOptions());
        ConnectionManager manager(
            rig.clock, [&rig](TransportPtr transport) { return detectProtocol(std::move(transport), rig.clock); },
            [](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return TransportPtr(); });
        rig.store.attach(manager);
        rig.clock.run(manager.connect(std::make_shared<LoopbackTransport>(gauge, QStringLiteral("demo"))));
        rig.clock.run(rig.store.idle());
        QVERIFY(rig.store.sourceRecord(StorageStore::kDeviceId));
        QVERIFY(!rig.store.mscBanner());

        // The gauge's drive on: the banner shows while the gauge's section is selected over USB.
        rig.clock.run(manager.v2()->msc(true));
        rig.clock.run(manager.refreshInfo());
        QVERIFY(!rig.store.mscBanner());
        const ProjectEntry project = rig.gaugeProjectWithPoints();
        rig.clock.run(rig.store.select(Selection{StorageStore::kDeviceId, project.name, QStringLiteral("metr")}));
        QVERIFY(rig.store.mscBanner());

        // Its action turns the drive off, reads the information again and lowers the flag.
        rig.store.setMscBlocked(true);
        rig.clock.run(rig.store.turnOffUsbDrive());
        QVERIFY(!manager.info()->msc);
        QVERIFY(!rig.store.mscBlocked());
        QVERIFY(!rig.store.mscBanner());
        QVERIFY(!rig.store.error());

        // The connection's end removes the gauge source.
        rig.clock.run(manager.disconnect());
        rig.clock.run(rig.store.idle());
        QVERIFY(!rig.store.sourceRecord(StorageStore::kDeviceId));
        QVERIFY(!rig.store.selection());
    }
};

QTEST_GUILESS_MAIN(TestStorageStore)
#include "tst_storagestore.moc"
