// SPDX-License-Identifier: MIT
#include "commandharness.h"
#include "devicestoragesource.h"
#include "folderstoragesource.h"
#include "hostfolderfs.h"
#include "localization.h"
#include "loopbacktransport.h"
#include "protocoldetection.h"
#include "storageerror.h"
#include "virtualclock.h"
#include "virtualgauge.h"

#include <QDirIterator>
#include <QTest>

namespace {

// Turns a task of any result type into a Task<> by awaiting it and dropping its value, so
// failureOf can take it.
template<typename T>
QCoro::Task<> discarded(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Runs the task to its end on the virtual clock. It returns the caught error of type E, or nullopt
// when the task completes, and exceptions of any other type pass through to the test.
template<typename E>
std::optional<E> failureOf(VirtualClock &clock, QCoro::Task<> task)
{
    try {
        clock.run(std::move(task));
    } catch (const E &error) {
        return error;
    }
    return std::nullopt;
}

// A gauge source on the virtual gauge, in-process and in virtual time.
struct GaugeRig
{
    // Builds the virtual gauge on this rig's clock, then a loopback transport to it, then the
    // client found by protocol detection. The clock is declared before the gauge, so it already
    // exists here; keep that member order.
    GaugeRig()
        : gauge(std::make_shared<VirtualGauge>(clock, SimOptions()))
    {
        auto transport = std::make_shared<LoopbackTransport>(gauge, QStringLiteral("demo"));
        // The detected client is cast to V2Client, so a client of another type gives a null
        // pointer.
        client = std::dynamic_pointer_cast<V2Client>(clock.run(detectProtocol(transport, clock)));
        source = std::make_unique<DeviceStorageSource>(client);
    }

    // Runs the client's disconnect on the clock before the members are destroyed.
    ~GaugeRig() { clock.run(client->disconnect()); }

    // A project of the sample data that has points files.
    ProjectEntry projectWithPoints()
    {
        // Takes the first listed project that has a name and at least one points file. The root
        // entry, whose name is empty, is skipped.
        for (const ProjectEntry &project : clock.run(source->listProjects())) {
            if (!project.name.isEmpty() && project.metr > 0)
                return project;
        }
        // qFatal ends the whole test run, since the gauge tests cannot go on without such a
        // project.
        qFatal("the sample data has no project with points files");
    }

    VirtualClock clock;
    std::shared_ptr<VirtualGauge> gauge;
    V2ClientPtr client;
    std::unique_ptr<DeviceStorageSource> source;
};

// A folder source over the host's folder commands on a picked temporary folder.
struct FolderRig
{
    // host is declared before root, so the host exists when the root is picked. The options arrive
    // by value, and their id and label are overwritten from the root.
    explicit FolderRig(FolderStorageSource::Options options = {})
        : root(host.pickRoot(QStringLiteral("card")))
    {
        options.id = QStringLiteral("folder:") + root;
        options.label = FolderStorageSource::labelForRoot(root);
        // The source reaches the picked root only through HostFolderFs, which sends the host's
        // folder commands.
        source = std::make_unique<FolderStorageSource>(std::make_shared<HostFolderFs>(host.commands(), root), options);
    }

    // The points file with `records` records.
    static QByteArray points(const QString &serial, int records)
    {
        // Writes the header with the serial and CRLF line ends, then the same record row repeated.
        // With 0 records only the header remains.
        QByteArray bytes = "SerialId;" + serial.toLatin1() + "\r\n";
        for (int i = 0; i < records; ++i)
            bytes += "24.01.31;12:34:56;10.5;5920;0;3\r\n";
        return bytes;
    }

    QString refusal(QCoro::Task<> task)
    {
        // Returns the StorageError's message, such as "not_found: 0001", or "<succeeded>" when the
        // task finished without one.
        const auto error = failureOf<StorageError>(clock, std::move(task));
        return error ? error->message() : QStringLiteral("<succeeded>");
    }

    QStringList projectNames()
    {
        QStringList names;
        for (const ProjectEntry &project : clock.run(source->listProjects()))
            names.append(project.name);
        return names;
    }

    CommandHarness host;
    QString root;
    VirtualClock clock;
    std::unique_ptr<FolderStorageSource> source;
};

} // namespace

class TestStorageSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        // Each row pairs a code and a detail with the user text. Special pairs such as denied with
        // msc, or busy with ui, get their own sentence; other codes put the detail after a fixed
        // prefix.
        QTest::newRow("drive on the PC") << "denied" << "msc" << "The device storage is open on the PC — changes are blocked.";
        QTest::newRow("memory screen")
            << "busy" << "ui" << "A memory screen is open on the device. Close it on the device and try again.";
        QTest::newRow("read-only") << "denied" << "read-only" << "The source is read-only";
        QTest::newRow("not found") << "not_found" << "0001" << "Not found: 0001";
        QTest::newRow("busy otherwise") << "busy" << "fwud" << "The device is busy: fwud";
        // With no detail, the prefix is still followed by ": " with nothing after it.
        QTest::newRow("no detail") << "io" << "" << "Read or write error: ";
    }

    void errorTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        // An empty detail becomes nullopt, so message() is the bare code rather than "code:
        // detail".
        const StorageError error(code, detail.isEmpty() ? std::nullopt : std::optional(detail));
        QCOMPARE(error.message(), detail.isEmpty() ? code : code + QStringLiteral(": ") + detail);
        QCOMPARE(storageErrorText(std::make_exception_ptr(error)), text);
        // An AppError that is not a StorageError keeps its own message as the text.
        QCOMPARE(storageErrorText(std::make_exception_ptr(AppError(QStringLiteral("plain")))), QStringLiteral("plain"));
    }

    void hostFolderFsOverTheFolderCommands()
    {
        CommandHarness host;
        const QString root = host.pickRoot(QStringLiteral("card"));
        host.put(QStringLiteral("card/0001/line.csv"), "SerialId;01234\r\n");
        HostFolderFs fs(host.commands(), root);
        VirtualClock clock;

        // Listing the root shows the one project folder. Each entry carries a folder flag and a
        // name.
        const QList<FolderEntry> top = clock.run(fs.list({}));
        QCOMPARE(top.size(), 1);
        QVERIFY(top[0].folder);
        QCOMPARE(top[0].name, QStringLiteral("0001"));
        QCOMPARE(clock.run(fs.read({"0001", "line.csv"})), QByteArray("SerialId;01234\r\n"));

        clock.run(fs.mkdir({"0001", "a-scan"}));
        clock.run(fs.write({"0001", "a-scan", "1.scan"}, QByteArray(3, '\0')));
        // The rename only changes letter case. The listing then has two entries: the new a-scan
        // folder and the renamed file.
        clock.run(fs.rename({"0001", "line.csv"}, QStringLiteral("Line.csv")));
        const QList<FolderEntry> inside = clock.run(fs.list({"0001"}));
        QCOMPARE(inside.size(), 2);
        QCOMPARE(host.content(QStringLiteral("card/0001/a-scan/1.scan")), QByteArray(3, '\0'));

        // A missing file raises NotFoundError, whose message joins the path parts with '/'.
        const auto missing = failureOf<NotFoundError>(clock, discarded(fs.read({"0001", "gone.csv"})));
        QVERIFY(missing);
        QCOMPARE(missing->message(), QStringLiteral("not found: 0001/gone.csv"));

        // The second argument asks for a recursive removal, so the root lists empty afterwards.
        clock.run(fs.remove({"0001"}, true));
        QVERIFY(clock.run(fs.list({})).isEmpty());

        // A root that was never picked is refused by the host, not "not found".
        HostFolderFs stranger(host.commands(), host.path(QStringLiteral("elsewhere")));
        const auto refused = failureOf<AppError>(clock, discarded(stranger.list({})));
        QVERIFY(refused);
        QVERIFY2(refused->message().startsWith(QLatin1String("denied: ")), qPrintable(refused->message()));
    }

    void folderProjectsAreFilteredAndSorted()
    {
        FolderRig rig;
        for (const char *folder : {"lost.dir", "System Volume Information", "$RECYCLE.BIN", ".hidden", "10", "9", "Б", "0001"})
            QDir().mkpath(rig.host.path(QStringLiteral("card/") + QString::fromUtf8(folder)));
        rig.host.put(QStringLiteral("card/0001/a.csv"), FolderRig::points(QStringLiteral("01234"), 2));
        rig.host.put(QStringLiteral("card/0001/b-scan/240131123456.csv"), "1\n");

        QCOMPARE(rig.source->label(), QStringLiteral("card"));
        // System folders, hidden folders and lost.dir are left out. The root comes first as "",
        // and numeric names sort by value, so "9" comes before "10", with "Б" last.
        QCOMPARE(rig.projectNames(), (QStringList{"", "0001", "9", "10", "Б"}));
        // Entry 1 is "0001", the only project with files: metr counts its points file and b counts
        // its B-scan file.
        const ProjectEntry first = rig.clock.run(rig.source->listProjects()).at(1);
        QCOMPARE(first.metr, 1);
        QCOMPARE(first.a, 0); // no a-scan folder: an empty section
        QCOMPARE(first.b, 1);
        const QList<FileEntry> files = rig.clock.run(rig.source->listFiles(QStringLiteral("0001"), QStringLiteral("metr")));
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].records, std::optional<int>(2));
        // Points files are read for their record count and carry a modification time.
        QVERIFY(files[0].mtime);

        QDir(rig.host.path(QStringLiteral("card/0001"))).removeRecursively();
        // Once the folder is gone, listing its files is refused as not_found with the project
        // name.
        QCOMPARE(rig.refusal(discarded(rig.source->listFiles(QStringLiteral("0001"), QStringLiteral("metr")))),
                 QStringLiteral("not_found: 0001"));
    }

    void folderChangesCheckNamesFirst()
    {
        FolderRig rig;
        rig.host.put(QStringLiteral("card/data"), "not a folder");
        // "Data" matches the existing plain file "data" in any letter case, so the name counts as
        // taken even though it is not a folder.
        QCOMPARE(rig.refusal(discarded(rig.source->createProject(QStringLiteral("Data")))), QStringLiteral("exists: Data"));
        // With no name given, the first free numbered name is used.
        QCOMPARE(rig.clock.run(rig.source->createProject(std::nullopt)), QStringLiteral("0001"));
        // The root, named by the empty string, cannot be renamed.
        QCOMPARE(rig.refusal(discarded(rig.source->renameProject(QString(), QStringLiteral("x")))), QStringLiteral("bad_args: root"));
        QCOMPARE(rig.clock.run(rig.source->renameProject(QStringLiteral("0001"), QStringLiteral("Hull"))), QStringLiteral("Hull"));
        // A change of letter case is a rename.
        QCOMPARE(rig.clock.run(rig.source->renameProject(QStringLiteral("hull"), QStringLiteral("HULL"))), QStringLiteral("HULL"));
        QVERIFY(QFileInfo(rig.host.path(QStringLiteral("card/HULL"))).isDir());
        // A name holding '/' is refused with bad_args.
        QVERIFY(rig.refusal(discarded(rig.source->createProject(QStringLiteral("a/b")))).startsWith(QLatin1String("bad_args: ")));
    }

    void newPointsFilesTakeTheSerialFound_data()
    {
        QTest::addColumn<bool>("otherFile");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QByteArray>("header");
        // Each row says whether another points file exists, which serial the connected gauge
        // hints, and the header the new file must start with.
        QTest::newRow("from another points file") << true << "" << QByteArray("SerialId;04711\r\n");
        QTest::newRow("from the connected gauge") << false << "01234" << QByteArray("SerialId;01234\r\n");
        // With no other points file and no hint, the serial is written as 00000.
        QTest::newRow("none anywhere") << false << "" << QByteArray("SerialId;00000\r\n");
    }

    void newPointsFilesTakeTheSerialFound()
    {
        QFETCH(bool, otherFile);
        QFETCH(QString, hint);
        QFETCH(QByteArray, header);
        FolderStorageSource::Options options;
        // The source reads the hint through this callback, and an empty row value stands for no
        // connected gauge.
        options.serialHint = [hint]() -> std::optional<QString> { return hint.isEmpty() ? std::nullopt : std::optional(hint); };
        FolderRig rig(options);
        QDir().mkpath(rig.host.path(QStringLiteral("card/P")));
        // The other points file lies at the root of the folder, outside project P, and is still
        // found as the source of the serial.
        if (otherFile)
            rig.host.put(QStringLiteral("card/old.csv"), FolderRig::points(QStringLiteral("04711"), 1));

        // The name gets the .csv suffix, and the new file holds only the header.
        QCOMPARE(rig.clock.run(rig.source->createMetr(QStringLiteral("P"), QStringLiteral("line 5"))), QStringLiteral("line 5.csv"));
        QCOMPARE(rig.host.content(QStringLiteral("card/P/line 5.csv")), header);
        QCOMPARE(rig.refusal(discarded(rig.source->createMetr(QStringLiteral("P"), QStringLiteral("LINE 5")))),
                 QStringLiteral("exists: LINE 5.csv"));
    }

    void deletingARecordChecksTheCount()
    {
        FolderRig rig;
        const QByteArray eleven = FolderRig::points(QStringLiteral("01234"), 11);
        rig.host.put(QStringLiteral("card/P/line.csv"), eleven);

        // The last argument is the record count the caller expects. 10 against the real 11 is a
        // conflict, and the refusal reports the real count.
        QCOMPARE(rig.refusal(discarded(rig.source->deleteRecord(QStringLiteral("P"), QStringLiteral("line.csv"), 3, 10))),
                 QStringLiteral("conflict: count=11"));
        // Indexes run from 0 to count − 1, so index 11 with a matching count of 11 is not found.
        QCOMPARE(rig.refusal(discarded(rig.source->deleteRecord(QStringLiteral("P"), QStringLiteral("line.csv"), 11, 11))),
                 QStringLiteral("not_found: index=11"));
        QCOMPARE(rig.host.content(QStringLiteral("card/P/line.csv")), eleven); // nothing written
        // File names match in any letter case. The call returns the new count, 11 − 1 = 10, and
        // the file is rewritten without that record.
        QCOMPARE(rig.clock.run(rig.source->deleteRecord(QStringLiteral("P"), QStringLiteral("LINE.csv"), 3, 11)), 10);
        QCOMPARE(rig.host.content(QStringLiteral("card/P/line.csv")), FolderRig::points(QStringLiteral("01234"), 10));
    }

    void importCreatesFoldersAndReadOnlyRefuses()
    {
        FolderRig rig;
        // Section "a" is stored in the project's "a-scan" folder, and the import makes both the
        // project folder and the section folder.
        rig.clock.run(rig.source->importFile(QStringLiteral("New"), QStringLiteral("a"), QStringLiteral("1.scan"), "AB"));
        QCOMPARE(rig.host.content(QStringLiteral("card/New/a-scan/1.scan")), QByteArray("AB"));
        // The read matches both the project name and the file name in any letter case.
        QCOMPARE(rig.clock.run(rig.source->readFile(QStringLiteral("new"), QStringLiteral("a"), QStringLiteral("1.SCAN"))),
                 QByteArray("AB"));

        FolderStorageSource::Options readOnly;
        readOnly.writable = false;
        FolderRig locked(readOnly);
        // A source built with writable set to false refuses changes with "denied: read-only".
        QCOMPARE(locked.refusal(discarded(locked.source->createProject(std::nullopt))), QStringLiteral("denied: read-only"));
    }

    void gaugeSourceReadsTheGaugeStorage()
    {
        GaugeRig rig;
        // The label and writability come from the virtual gauge behind the loopback transport.
        QCOMPARE(rig.source->label(), QStringLiteral("VG-100 · SN 01234"));
        QVERIFY(rig.source->writable());
        const QList<ProjectEntry> projects = rig.clock.run(rig.source->listProjects());
        // As with folders, the root comes first as the project with an empty name.
        QCOMPARE(projects.first().name, QString());

        const ProjectEntry project = rig.projectWithPoints();
        const QList<FileEntry> files = rig.clock.run(rig.source->listFiles(project.name, QStringLiteral("metr")));
        QCOMPARE(files.size(), project.metr);
        const FileEntry file = files.first();
        QVERIFY(file.records);
        const QByteArray bytes = rig.clock.run(rig.source->readFile(project.name, QStringLiteral("metr"), file.name));
        // The read returns the whole file. Its size matches the listing, and its bytes match the
        // gauge's stored copy, found by name anywhere under the storage root.
        QCOMPARE(bytes.size(), file.size);
        QDirIterator onDisk(rig.gauge->storageRoot(), {file.name}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(onDisk.hasNext());
        QFile stored(onDisk.next());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(bytes, stored.readAll());
    }

    void gaugeRefusalsBecomeStorageErrors()
    {
        GaugeRig rig;
        const ProjectEntry project = rig.projectWithPoints();
        const FileEntry file = rig.clock.run(rig.source->listFiles(project.name, QStringLiteral("metr"))).first();
        // Works like FolderRig::refusal, but on this rig's clock.
        auto refusal = [&rig](QCoro::Task<> task) {
            const auto error = failureOf<StorageError>(rig.clock, std::move(task));
            return error ? error->message() : QStringLiteral("<succeeded>");
        };

        // Creating a name that already exists on the gauge is refused as exists, with that name.
        QCOMPARE(refusal(discarded(rig.source->createProject(project.name))), QStringLiteral("exists: ") + project.name);
        // A 70-character name is over the 63-byte limit, and the gauge's refusal comes back as
        // "bad_args: too_long".
        QCOMPARE(refusal(discarded(rig.source->renameProject(project.name, QString(70, u'x')))), QStringLiteral("bad_args: too_long"));
        QCOMPARE(refusal(discarded(rig.source->listFiles(QStringLiteral("no such project"), QStringLiteral("metr")))),
                 QStringLiteral("not_found: no such project"));
        // Expecting one record more than the file has is a conflict that reports the real count.
        QCOMPARE(refusal(discarded(rig.source->deleteRecord(project.name, file.name, 0, *file.records + 1))),
                 QStringLiteral("conflict: count=%1").arg(*file.records));

        rig.gauge->setMemoryScreenOpen(true);
        // While the gauge's memory screen is open, even listing is refused as "busy: ui".
        QCOMPARE(refusal(discarded(rig.source->listProjects())), QStringLiteral("busy: ui"));
        rig.gauge->setMemoryScreenOpen(false);

        // Turns on the gauge's USB drive. Deleting is then refused as "denied: msc", while listing
        // still works and shows the file untouched.
        rig.clock.run(rig.client->msc(true));
        QCOMPARE(refusal(discarded(rig.source->deleteFile(project.name, QStringLiteral("metr"), file.name))),
                 QStringLiteral("denied: msc"));
        QCOMPARE(rig.clock.run(rig.source->listFiles(project.name, QStringLiteral("metr"))).size(), project.metr);
    }
};

QTEST_GUILESS_MAIN(TestStorageSources)
#include "tst_storagesources.moc"
