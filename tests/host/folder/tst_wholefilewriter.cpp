// SPDX-License-Identifier: MIT
#include "wholefilewriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Lists every entry, hidden and system ones included, so a leftover temporary file with a
// dot-prefixed name still shows up in the comparisons.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void put(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // QVERIFY and QCOMPARE in a void helper record the failure and return from the helper only;
    // the calling test goes on, already marked failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QByteArray content(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as the marker text, so it differs from any content a test
    // expects.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits; a failed stat gives 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Capabilities belong to a thread: dropping the permission overrides in a
// thread of its own makes even root meet file modes there.
int writeAsUnprivileged(const QString &path, const QByteArray &data)
{
    // Stays -1 if capget or capset fails, so the caller's comparison with an error number then
    // fails.
    int result = -1;
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        if (::syscall(SYS_capget, &header, caps) != 0)
            return;
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            caps[cap / 32].effective &= ~(1u << (cap % 32));
        if (::syscall(SYS_capset, &header, caps) != 0)
            return;
        // The write runs on the worker, the only thread whose capabilities were lowered.
        result = WholeFileWriter(path).write(data);
    });
    worker.join();
    return result;
}

} // namespace

class TestWholeFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void newFileGetsTheUsualMode()
    {
        QTemporaryDir dir;
        // The expected 0644 is 0666 less the 022 mask; the old mask is restored before any check
        // can return early.
        const mode_t mask = ::umask(022);
        const int err = WholeFileWriter(dir.filePath("new.txt")).write("hello");
        ::umask(mask);

        QCOMPARE(err, 0);
        QCOMPARE(content(dir.filePath("new.txt")), QByteArray("hello"));
        QCOMPARE(modeOf(dir.filePath("new.txt")), mode_t(0644));
        // Only the file itself remains: no temporary file is left beside it.
        QCOMPARE(entries(dir.path()), QStringList{"new.txt"});
    }

    void replacedFileKeepsItsMode()
    {
        QTemporaryDir dir;
        // The old content is longer than the new, so a write that only overwrote in place would
        // leave a tail after "new" and fail the content check.
        put(dir.filePath("a.txt"), "an older and longer content");
        // 0604 differs from what the umask gives a new file, so the mode check tells a kept mode
        // from a fresh one.
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("a.txt")).constData(), 0604) == 0);

        QCOMPARE(WholeFileWriter(dir.filePath("a.txt")).write("new"), 0);
        QCOMPARE(content(dir.filePath("a.txt")), QByteArray("new"));
        QCOMPARE(modeOf(dir.filePath("a.txt")), mode_t(0604));
        QCOMPARE(entries(dir.path()), QStringList{"a.txt"});
    }

    void linkIsWrittenThrough()
    {
        QTemporaryDir dir;
        put(dir.filePath("real.txt"), "old");
        QVERIFY(QFile::link(dir.filePath("real.txt"), dir.filePath("link.txt")));

        // Writing through the link must change the file it points at and leave the link a link
        // rather than a plain file.
        QCOMPARE(WholeFileWriter(dir.filePath("link.txt")).write("new"), 0);
        QVERIFY(QFileInfo(dir.filePath("link.txt")).isSymLink());
        QCOMPARE(content(dir.filePath("real.txt")), QByteArray("new"));
        QCOMPARE(entries(dir.path()), (QStringList{"link.txt", "real.txt"}));
    }

    void folderInTheWaySurvives()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("target"));
        put(dir.filePath("target/inner.txt"), "inner");

        // A folder at the path is reported as EISDIR, and neither it nor its contents are touched.
        QCOMPARE(WholeFileWriter(dir.filePath("target")).write("new"), EISDIR);
        QCOMPARE(content(dir.filePath("target/inner.txt")), QByteArray("inner"));
        QCOMPARE(entries(dir.path()), QStringList{"target"});
    }

    // A file size limit stops the write halfway, for root too.
    void writeStoppedHalfwayKeepsOldContent()
    {
        QTemporaryDir dir;
        put(dir.filePath("a.bin"), "old content");
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Only the soft limit drops to 4096 bytes; the hard limit is kept so the saved limit can
        // be put back.
        const rlimit small{4096, saved.rlim_max};
        // Ignoring SIGXFSZ keeps the process alive past the limit, so the write fails with EFBIG
        // instead.
        const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // 64 KiB is sixteen times the 4096-byte limit, so the write stops partway; the result is
        // kept and the limit and handler restored before any QCOMPARE can return.
        const int err = WholeFileWriter(dir.filePath("a.bin")).write(QByteArray(64 * 1024, 'n'));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);

        QCOMPARE(err, EFBIG);
        QCOMPARE(content(dir.filePath("a.bin")), QByteArray("old content"));
        QCOMPARE(entries(dir.path()), QStringList{"a.bin"});
    }

    void missingFolderIsReported()
    {
        QTemporaryDir dir;
        // A missing parent folder gives ENOENT, and nothing is created, not even the folder.
        QCOMPARE(WholeFileWriter(dir.filePath("missing/a.txt")).write("x"), ENOENT);
        QCOMPARE(entries(dir.path()), QStringList());
    }

    // Without the temporary file there is no whole replacement: the write is
    // refused, even where the file itself could be written.
    void lockedFolderRefusesTheWrite_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::newRow("writable file") << 0644;
        QTest::newRow("read-only file") << 0444;
    }

    void lockedFolderRefusesTheWrite()
    {
        QFETCH(int, fileMode);
        QTemporaryDir dir;
        const QString folder = dir.filePath("locked");
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        put(folder + "/a.txt", "old content");
        QCOMPARE(::chmod(QFile::encodeName(folder + "/a.txt").constData(), mode_t(fileMode)), 0);
        // 0555 takes write permission off the folder, so no new entry can be made there even while
        // the file itself may be writable.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

        // Permission overrides are dropped so the folder mode applies even when the test runs as
        // root.
        const int err = writeAsUnprivileged(folder + "/a.txt", "new");
        ::chmod(QFile::encodeName(folder).constData(), 0755);

        QCOMPARE(err, EACCES);
        QCOMPARE(content(folder + "/a.txt"), QByteArray("old content"));
        QCOMPARE(modeOf(folder + "/a.txt"), mode_t(fileMode));
        QCOMPARE(entries(folder), QStringList{"a.txt"});
    }
};

QTEST_GUILESS_MAIN(TestWholeFileWriter)
#include "tst_wholefilewriter.moc"
