// SPDX-License-Identifier: MIT
#include "commandharness.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Lets data rows read osText("io", ELOOP) without the class name.
constexpr auto osText = &CommandHarness::osText;
// The text every folder command answers when `root` is not exactly a picked root.
const QString kNotOpened = QStringLiteral("denied: folder not opened");
// What CommandHarness::failure answers when the command did not fail.
const QString kSucceeded = QStringLiteral("<succeeded>");

// `more` is taken by value and root and path are inserted last, so they replace any same keys in
// it.
QVariantMap at(const QString &root, const QStringList &path, QVariantMap more = {})
{
    more.insert(QStringLiteral("root"), root);
    more.insert(QStringLiteral("path"), path);
    return more;
}

// Only the names are kept and then sorted, so tests do not depend on listing order.
QStringList sortedNames(const QVariant &listing)
{
    QStringList names;
    for (const QVariant &entry : listing.toList())
        names.append(entry.toMap().value(QStringLiteral("name")).toString());
    names.sort();
    return names;
}

// Answers an empty map when no entry has the name; tests use isEmpty() to check presence.
QVariantMap entryNamed(const QVariant &listing, const QString &name)
{
    for (const QVariant &entry : listing.toList())
        if (entry.toMap().value(QStringLiteral("name")).toString() == name)
            return entry.toMap();
    return {};
}

void setTime(const QString &path, qint64 seconds, long nanoseconds)
{
    // The first timespec is the access time and the second the modification time; both get the
    // same value.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void makeLink(const QString &target, const QString &at)
{
    // On Unix QFile::link makes a symbolic link at `at` pointing to `target`.
    QVERIFY(QFile::link(target, at));
}

// root/real.txt with three links beside it: to a folder outside the root, to
// real.txt, and to nothing.
void makeLinkedTree(const CommandHarness &h)
{
    // "outside" lies beside the root, so "root/out" leads out of it; "nowhere" is never created,
    // so "root/dangling" points to nothing.
    h.put("root/real.txt", "real");
    h.put("outside/secret.txt", "secret");
    makeLink(h.path("outside"), h.path("root/out"));
    makeLink(h.path("root/real.txt"), h.path("root/alias.txt"));
    makeLink(h.path("nowhere"), h.path("root/dangling"));
}

} // namespace

class TestFolderCommands : public QObject
{
    Q_OBJECT

private slots:
    void badComponentIsRefused_data()
    {
        // Rows cover separators of both kinds, ".", "..", empty, drive-like names and an embedded
        // NUL; each must be refused as a single path component.
        QTest::addColumn<QString>("component");
        QTest::newRow("parent") << "..";
        QTest::newRow("self") << ".";
        QTest::newRow("empty") << "";
        QTest::newRow("slash") << "/";
        QTest::newRow("inner slash") << "a/b";
        QTest::newRow("backslash") << "..\\x";
        QTest::newRow("colon") << ":";
        QTest::newRow("drive") << "C:";
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    }

    void badComponentIsRefused()
    {
        QFETCH(QString, component);
        CommandHarness h;
        const QString root = h.pickRoot("root");
        h.put("root/file.txt", "kept");
        // The error echoes the component, e.g. "bad_args: ..".
        const QString expected = QStringLiteral("bad_args: ") + component;

        QCOMPARE(h.failure("folder_list", at(root, {component})), expected);
        // "sub" does not exist, so a filesystem attempt would fail with ENOENT; getting bad_args
        // shows the name is checked before the filesystem is touched.
        QCOMPARE(h.failure("folder_write", at(root, {"sub", component}, {{"data", QByteArray("x")}})), expected);
        // The same check applies to newName, not only to path components.
        QCOMPARE(h.failure("folder_rename", at(root, {"file.txt"}, {{"newName", component}})), expected);
        // Nothing was created or renamed: file.txt is still the only entry.
        QCOMPARE(sortedNames(h.call("folder_list", at(root, {}))), QStringList{"file.txt"});
    }

    void plainNamesAreAccepted_data()
    {
        QTest::addColumn<QString>("name");
        // Each name is used both as a folder and as a file inside it, so it must pass every
        // command.
        QTest::newRow("spaces") << "my notes.txt";
        QTest::newRow("inner dots") << "v1.2.final.csv";
        QTest::newRow("leading dot") << ".settings";
        QTest::newRow("cyrillic") << "звіт за травень";
    }

    void plainNamesAreAccepted()
    {
        QFETCH(QString, name);
        CommandHarness h;
        const QString root = h.pickRoot("root");

        h.call("folder_mkdir", at(root, {name}));
        h.call("folder_write", at(root, {name, name}, {{"data", QByteArray("content")}}));
        QCOMPARE(h.call("folder_read", at(root, {name, name})).toByteArray(), QByteArray("content"));
        // newName is a bare name; the entry keeps its parent folder, so the listing of that folder
        // holds only the new name.
        h.call("folder_rename", at(root, {name, name}, {{"newName", name + " 2"}}));
        QCOMPARE(sortedNames(h.call("folder_list", at(root, {name}))), QStringList{name + " 2"});
    }

    void rootMustMatchExactly_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("variant");
        // Six commands times three variants give eighteen rows.
        for (const char *command : {"folder_list", "folder_read", "folder_write", "folder_mkdir", "folder_rename",
                                    "folder_remove"}) {
            for (const char *variant : {"case", "trailing separator", "never picked"})
                QTest::addRow("%s, %s", command, variant) << command << variant;
        }
    }

    void rootMustMatchExactly()
    {
        QFETCH(QString, command);
        QFETCH(QString, variant);
        CommandHarness h;
        // "Root" is capitalized so the lowercased variant differs from the picked path.
        const QString root = h.pickRoot("Root");
        h.put("Root/file.txt", "kept");
        const QString asked = variant == "case" ? root.toLower()
                              : variant == "trailing separator" ? root + '/'
                                                                : h.path("other");
        // One argument map serves all six commands; each reads the keys it needs, and `recursive`
        // is true so folder_remove cannot fail for another reason first.
        const QVariantMap args = at(asked, {"file.txt"},
                                    {{"data", QByteArray("new")}, {"newName", "b.txt"}, {"recursive", true}});

        QCOMPARE(h.failure(command, args), kNotOpened);
        // The file keeps its content, so no command acted before refusing the root.
        QCOMPARE(h.content("Root/file.txt"), QByteArray("kept"));
    }

    void linksAreNotListed()
    {
        CommandHarness h;
        const QString root = h.pickRoot("root");
        makeLinkedTree(h);
        QDir().mkpath(h.path("root/sub"));

        // The links to a folder, to a file and to nothing are all left out, while the real folder
        // "sub" is listed.
        QCOMPARE(sortedNames(h.call("folder_list", at(root, {}))), (QStringList{"real.txt", "sub"}));
    }

    void linksAreNotFollowed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("newName");
        // Rows put a link in the middle of a path, at its end, as the target of a write and as the
        // new name of a rename.
        QTest::newRow("list through folder link") << "folder_list" << QStringList{"out"} << "";
        QTest::newRow("read through folder link") << "folder_read" << QStringList{"out", "secret.txt"} << "";
        QTest::newRow("read file link") << "folder_read" << QStringList{"alias.txt"} << "";
        QTest::newRow("write through folder link") << "folder_write" << QStringList{"out", "secret.txt"} << "";
        QTest::newRow("write onto dangling link") << "folder_write" << QStringList{"dangling"} << "";
        QTest::newRow("mkdir through folder link") << "folder_mkdir" << QStringList{"out", "new"} << "";
        QTest::newRow("remove folder link") << "folder_remove" << QStringList{"out"} << "";
        QTest::newRow("rename link") << "folder_rename" << QStringList{"out"} << "in";
        QTest::newRow("rename onto link") << "folder_rename" << QStringList{"real.txt"} << "alias.txt";
    }

    void linksAreNotFollowed()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, path);
        QFETCH(QString, newName);
        CommandHarness h;
        const QString root = h.pickRoot("root");
        makeLinkedTree(h);
        const QVariantMap args =
            at(root, path, {{"data", QByteArray("new")}, {"newName", newName}, {"recursive", true}});

        // Each row fails with ELOOP; the checks after it show nothing behind a link changed: both
        // files keep their content, nothing appears at the dangling target or under "outside", and
        // "root/out" is still a link.
        QCOMPARE(h.failure(command, args), osText("io", ELOOP));
        QCOMPARE(h.content("outside/secret.txt"), QByteArray("secret"));
        QCOMPARE(h.content("root/real.txt"), QByteArray("real"));
        QVERIFY(!QFile::exists(h.path("nowhere")));
        QVERIFY(!QFile::exists(h.path("outside/new")));
        QVERIFY(QFileInfo(h.path("root/out")).isSymLink());
    }

    void listReportsKindSizeAndTime()
    {
        CommandHarness h;
        const QString root = h.pickRoot("root");
        h.put("root/five.bin", "12345");
        h.put("root/old.txt", "1969");
        h.put("root/sub/inner.txt", "inner");
        // A name holding a byte that is not valid UTF-8; the last check expects it listed with
        // U+FFFD in its place.
        h.put("root/" + QFile::decodeName("bad\xff.txt"), "");
        // 1,700,000,000 s plus 123,456,789 ns must list as 1,700,000,000,123 ms: the nanoseconds
        // are cut down to milliseconds, not rounded.
        setTime(h.path("root/five.bin"), 1'700'000'000, 123'456'789);
        // One day before the epoch; the listing leaves mtime out for this time rather than giving
        // a negative value.
        setTime(h.path("root/old.txt"), -86'400, 0);

        const QVariant listing = h.call("folder_list", at(root, {}));
        // Four entries: five.bin, old.txt, sub and the bad name.
        QCOMPARE(listing.toList().size(), 4);
        const QVariantMap five = entryNamed(listing, "five.bin");
        QCOMPARE(five.value("kind").toString(), "file");
        QCOMPARE(five.value("size").toULongLong(), 5ull);
        QCOMPARE(five.value("mtime").toLongLong(), 1'700'000'000'123ll);
        const QVariantMap old = entryNamed(listing, "old.txt");
        QCOMPARE(old.value("size").toULongLong(), 4ull);
        QVERIFY(!old.contains("mtime"));
        const QVariantMap sub = entryNamed(listing, "sub");
        QCOMPARE(sub.value("kind").toString(), "dir");
        // A folder reports size 0 but still carries an mtime.
        QCOMPARE(sub.value("size").toULongLong(), 0ull);
        QVERIFY(sub.contains("mtime"));
        QVERIFY(!entryNamed(listing, QStringLiteral("bad") + QChar::ReplacementCharacter + ".txt").isEmpty());
    }

    void failureAnswersMappedError_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QVariantMap>("more");
        QTest::addColumn<QString>("expected");
        const QVariantMap none;
        const QVariantMap data{{"data", QByteArray("new")}};
        const QVariantMap flat{{"recursive", false}};
        const QVariantMap deep{{"recursive", true}};
        auto renameTo = [](const char *name) { return QVariantMap{{"newName", name}}; };
        // Both ENOENT and ENOTDIR map to not_found; EISDIR and EEXIST map to io.
        const QString missing = osText("not_found", ENOENT);
        const QString notFolder = osText("not_found", ENOTDIR);
        const QString isFolder = osText("io", EISDIR);
        const QString taken = osText("io", EEXIST);

        QTest::newRow("list missing folder") << "folder_list" << QStringList{"missing"} << none << missing;
        QTest::newRow("list a file") << "folder_list" << QStringList{"file.txt"} << none << notFolder;
        // A file used as a folder in the middle of the path also gives ENOTDIR.
        QTest::newRow("list through a file") << "folder_list" << QStringList{"file.txt", "x"} << none << notFolder;
        QTest::newRow("read missing file") << "folder_read" << QStringList{"nope.txt"} << none << missing;
        QTest::newRow("read a folder") << "folder_read" << QStringList{"dir"} << none << isFolder;
        QTest::newRow("write into missing folder")
            << "folder_write" << QStringList{"missing", "a.txt"} << data << missing;
        QTest::newRow("write onto a folder") << "folder_write" << QStringList{"dir"} << data << isFolder;
        QTest::newRow("mkdir existing folder") << "folder_mkdir" << QStringList{"dir"} << none << taken;
        QTest::newRow("mkdir over a file") << "folder_mkdir" << QStringList{"file.txt"} << none << taken;
        QTest::newRow("mkdir missing parent") << "folder_mkdir" << QStringList{"missing", "sub"} << none << missing;
        // Renaming onto an existing entry, even onto its own name, answers the bare "exists" with
        // no operating-system text.
        QTest::newRow("rename onto other entry")
            << "folder_rename" << QStringList{"file.txt"} << renameTo("dir") << "exists";
        QTest::newRow("rename to own name")
            << "folder_rename" << QStringList{"file.txt"} << renameTo("file.txt") << "exists";
        QTest::newRow("rename missing entry") << "folder_rename" << QStringList{"nope"} << renameTo("other") << missing;
        // An empty path addresses the root itself; renaming or removing it is refused as
        // "bad_args: root", whatever `recursive` says.
        QTest::newRow("rename the root") << "folder_rename" << QStringList{} << renameTo("x") << "bad_args: root";
        QTest::newRow("remove the root") << "folder_remove" << QStringList{} << flat << "bad_args: root";
        QTest::newRow("remove the root, recursive") << "folder_remove" << QStringList{} << deep << "bad_args: root";
        QTest::newRow("remove missing entry") << "folder_remove" << QStringList{"nope"} << deep << missing;
        // "dir" holds inner.txt, so a non-recursive remove fails with ENOTEMPTY.
        QTest::newRow("remove full folder, not recursive")
            << "folder_remove" << QStringList{"dir"} << flat << osText("io", ENOTEMPTY);
    }

    void failureAnswersMappedError()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, path);
        QFETCH(QVariantMap, more);
        QFETCH(QString, expected);
        CommandHarness h;
        const QString root = h.pickRoot("root");
        h.put("root/file.txt", "kept");
        h.put("root/dir/inner.txt", "inner");

        QCOMPARE(h.failure(command, at(root, path, more)), expected);
        // Whatever failed, the tree and both contents are unchanged afterwards.
        QCOMPARE(sortedNames(h.call("folder_list", at(root, {}))), (QStringList{"dir", "file.txt"}));
        QCOMPARE(h.content("root/file.txt"), QByteArray("kept"));
        QCOMPARE(h.content("root/dir/inner.txt"), QByteArray("inner"));
    }

    // A FIFO or a device in a picked folder is refused, not waited on or read without
    // end, and so is a file over the size cap.
    void readRefusesOddFiles_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("expected");
        // A FIFO and a device are refused with ENOTSUP, the oversized file with EFBIG.
        QTest::newRow("FIFO") << "fifo" << osText("io", ENOTSUP);
        QTest::newRow("device") << "device" << osText("io", ENOTSUP);
        QTest::newRow("over 512 MiB") << "sparse" << osText("io", EFBIG);
    }

    void readRefusesOddFiles()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, expected);
        CommandHarness h;
        const QString root = h.pickRoot("root");
        const QString path = h.path("root/odd.csv");
        if (fixture == QLatin1String("fifo")) {
            // Opening a FIFO for reading blocks until a writer appears, so folder_read must refuse
            // it rather than open it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (fixture == QLatin1String("device")) {
            // A folder picked at /dev holds devices that never end.
            h.dialogs().scriptFolder(QStringLiteral("/dev"));
            const QString dev = h.call("folder_pick").toString();
            QCOMPARE(h.failure("folder_read", at(dev, {"zero"})), expected);
            return;
        } else {
            h.put("root/odd.csv", "");
            // 513 << 20 is 537,919,488 bytes, one MiB over the 512 MiB limit the row names; resize
            // extends the empty file without writing its bytes.
            QVERIFY(QFile(path).resize(qint64(513) << 20));
        }
        QCOMPARE(h.failure("folder_read", at(root, {"odd.csv"})), expected);
    }

    void caseOnlyRenameSucceeds()
    {
        CommandHarness h;
        const QString root = h.pickRoot("root");
        h.put("root/Report.TXT", "data");

        // A rename that changes only letter case succeeds and answers null, leaving the new name
        // as the only entry.
        QCOMPARE(h.call("folder_rename", at(root, {"Report.TXT"}, {{"newName", "report.txt"}})), QVariant());
        QCOMPARE(QDir(h.path("root")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"report.txt"});
        QCOMPARE(h.content("root/report.txt"), QByteArray("data"));
    }

    void caseOnlyRenameOntoAnotherFileIsRefused()
    {
        CommandHarness h;
        const QString root = h.pickRoot("root");
        h.put("root/a.txt", "lower");
        h.put("root/A.txt", "upper");

        // Both files exist side by side here, so the case-only rename must be treated as onto
        // another entry and refused with both contents kept.
        QCOMPARE(h.failure("folder_rename", at(root, {"a.txt"}, {{"newName", "A.txt"}})), "exists");
        QCOMPARE(h.content("root/a.txt"), QByteArray("lower"));
        QCOMPARE(h.content("root/A.txt"), QByteArray("upper"));
    }

    void removeDeletesFilesAndFolders()
    {
        CommandHarness h;
        const QString root = h.pickRoot("root");
        h.put("root/file.txt", "x");
        QDir().mkpath(h.path("root/empty"));
        h.put("root/tree/deeper/leaf.txt", "leaf");
        h.put("outside/secret.txt", "secret");
        // A link deep inside the tree points out of the root; the recursive remove takes the link
        // away without touching what it points to.
        makeLink(h.path("outside"), h.path("root/tree/deeper/out"));

        h.call("folder_remove", at(root, {"file.txt"}, {{"recursive", false}}));
        h.call("folder_remove", at(root, {"empty"}, {{"recursive", false}}));
        h.call("folder_remove", at(root, {"tree"}, {{"recursive", true}}));
        // All three entries are gone, including the non-empty tree.
        QCOMPARE(h.call("folder_list", at(root, {})).toList(), QVariantList());
        QCOMPARE(h.content("outside/secret.txt"), QByteArray("secret"));
    }

    void pickingTwiceKeepsOneRoot()
    {
        CommandHarness h;
        const QString a = h.pickRoot("a");
        // Picking the same folder again answers the same path and adds no second root.
        QCOMPARE(h.pickRoot("a"), a);
        const QString b = h.pickRoot("b");

        QCOMPARE(h.call("folder_roots").toStringList(), (QStringList{a, b}));
        // The roots file is a compact JSON array in pick order.
        QCOMPARE(QFile::decodeName(h.content("data/folders.json")), QStringLiteral("[\"%1\",\"%2\"]").arg(a, b));
        // A fresh FolderState over the same file reads the same roots back.
        QCOMPARE(FolderState(h.rootsFile()).roots(), (QStringList{a, b}));
    }

    void cancelledPickChangesNothing()
    {
        CommandHarness h;
        h.dialogs().scriptFolder(std::nullopt);

        QCOMPARE(h.call("folder_pick"), QVariant());
        QCOMPARE(h.call("folder_roots").toStringList(), QStringList());
        // A cancelled pick does not even create the roots file.
        QVERIFY(!QFile::exists(h.rootsFile()));
    }

    void forgetRewritesRootsFile()
    {
        CommandHarness h;
        // A hand-written file with extra spaces and a newline.
        h.put("data/folders.json", "[ \"/kept\" ,\n \"/gone\" ]\n");

        // Forgetting an unknown root still rewrites the file, compact and with both roots kept.
        QCOMPARE(h.call("folder_forget", {{"root", "/unknown"}}), QVariant());
        QCOMPARE(h.content("data/folders.json"), QByteArray(R"(["/kept","/gone"])"));
        h.call("folder_forget", {{"root", "/gone"}});
        QCOMPARE(h.content("data/folders.json"), QByteArray(R"(["/kept"])"));
        QCOMPARE(h.call("folder_roots").toStringList(), QStringList{"/kept"});
        // A forgotten root is no longer open for folder commands.
        QCOMPARE(h.failure("folder_list", at("/gone", {})), kNotOpened);
    }

    void unusableRootsFileGivesNoRoots_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A null QByteArray means no file is written at all, while QByteArray("") writes an empty
        // file.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("not JSON") << QByteArray("[\"/a\",");
        QTest::newRow("object") << QByteArray(R"({"roots":["/a"]})");
        QTest::newRow("string") << QByteArray(R"("/a")");
        QTest::newRow("number item") << QByteArray(R"(["/a",1])");
        QTest::newRow("trailing characters") << QByteArray(R"(["/a"]x)");
    }

    void unusableRootsFileGivesNoRoots()
    {
        QFETCH(QByteArray, content);
        CommandHarness h;
        if (!content.isNull())
            h.put("data/folders.json", content);

        QCOMPARE(h.call("folder_roots").toStringList(), QStringList());
        // Reading an unusable file leaves it untouched; the first pick then replaces it with only
        // the new root.
        QCOMPARE(h.content("data/folders.json"), content.isNull() ? QByteArray("<missing>") : content);
        const QString root = h.pickRoot("root");
        QCOMPARE(QFile::decodeName(h.content("data/folders.json")), QStringLiteral("[\"%1\"]").arg(root));
    }

    void failedRootsSaveKeepsRoots()
    {
        // The roots file lies under "blocker", which is made a plain file, so its data folder
        // cannot be created.
        CommandHarness h(QStringLiteral("blocker/folders.json"));
        h.put("blocker", "a file where the data folder should be");
        QDir().mkpath(h.path("root"));
        h.dialogs().scriptFolder(h.path("root"));

        const QString error = h.failure("folder_pick");
        // The error carries operating-system text but neither the io nor the not_found category.
        QVERIFY2(!error.startsWith("io:") && !error.startsWith("not_found:") && error.contains(" (os error "),
                 qPrintable(error));
        // The failed save leaves no root behind in memory either.
        QCOMPARE(h.call("folder_roots").toStringList(), QStringList());
    }

    void unknownDataFolderIsReported()
    {
        // An empty roots file name leaves the data folder unknown.
        CommandHarness h(QString{});
        h.dialogs().scriptFolder(h.path("."));
        const QString expected = QStringLiteral("the per-user data folder is unknown");

        QCOMPARE(h.failure("folder_roots"), expected);
        QCOMPARE(h.failure("folder_pick"), expected);
        // folder_pick fails despite a scripted answer, and folder_list answers the same text
        // rather than kNotOpened.
        QCOMPARE(h.failure("folder_list", at(h.path("."), {})), expected);
    }
};

QTEST_GUILESS_MAIN(TestFolderCommands)
#include "tst_foldercommands.moc"
