// SPDX-License-Identifier: MIT
#include "pdfreader.h"
#include "processsignal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// This is a header line followed by three records. Their thicknesses are 10.5, 7.45 and 9.80, so a
// --min of 8 leaves exactly one reading below the limit.
const QByteArray kPoints = "SerialId;01234\r\n"
                           "24.01.31;12:00:00;10.5;5920;0;1\r\n"
                           "24.01.31;12:00:30;7.45;5920;0;1\r\n"
                           "24.01.31;12:01:00;9.80;5920;0;1\r\n";
const QByteArray kBScan = "B-Scan;24.01.31;12:00:00;01234;5920;0;1\n1.50\n0\n1.45\n";

// Creates the missing parent folders first. It returns true only when every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct CliRun
{
    // Keeps -1 when the process did not finish normally within 60 s, so a crash or hang never
    // looks like a real exit status.
    int exitCode = -1;
    QString out;
    QString err;
};

void start(QProcess &process, const QStringList &arguments, const QString &folder)
{
    // LANGUAGE is removed and LC_ALL is fixed, so the host's language settings cannot change the
    // texts the tests compare.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    // The program path comes from the VELMORA_CLI macro. The process runs in `folder`, so the
    // relative file arguments resolve there.
    process.start(QStringLiteral(VELMORA_CLI), arguments);
}

CliRun finish(QProcess &process)
{
    CliRun run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    // The output is read even after a failure, so messages from a run that crashed or timed out
    // can still be shown.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

// velmora-cli report run as a process in a folder of measurement files.
class TestCliReport : public QObject
{
    Q_OBJECT

private:
    // Shared by every test: initTestCase fills it once, and each run uses it as its working
    // folder.
    QTemporaryDir m_dir;

    CliRun run(const QStringList &arguments)
    {
        QProcess process;
        start(process, arguments, m_dir.path());
        return finish(process);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The gauge's folder layout: points files in the project, scans in their folders.
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("gauge/Line 7/0001.csv")), kPoints));
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("gauge/Line 7/0002.csv")), kPoints));
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("gauge/Line 7/b-scan/240131120500.csv")), kBScan));
        // A copy of the points file at the top level serves the reports of named files. short.scan
        // is too short to be a measurement file.
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("0001.csv")), kPoints));
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("short.scan")), "short"));
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Exit status 2 marks argument errors and 1 marks failures found while running. Each
        // message only has to appear somewhere in stderr.
        const QStringList file{"report", "0001.csv", "--out", "r.pdf"};
        QTest::newRow("no --out") << QStringList{"report", "0001.csv"} << 2 << "report needs --out FILE";
        QTest::newRow("no file") << QStringList{"report", "--out", "r.pdf"} << 2 << "wrong arguments for report";
        QTest::newRow("bad table") << file + QStringList{"--table", "some"} << 2 << "--table takes one of all|outside|none";
        QTest::newRow("bad paper") << file + QStringList{"--paper", "a3"} << 2 << "a4|letter";
        QTest::newRow("bad thickness") << file + QStringList{"--min", "thin"} << 2 << "--min needs a thickness in millimetres, not “thin”";
        QTest::newRow("min above nominal") << file + QStringList{"--min", "9", "--nominal", "8,5"} << 2 << "--min must not be above --nominal";
        QTest::newRow("files with a folder") << file + QStringList{"--dir", "gauge"} << 2 << "go with --project and --section";
        QTest::newRow("project alone") << QStringList{"report", "--project", "Line 7", "--dir", "gauge", "--out", "r.pdf"} << 2 << "needs both --project and --section";
        QTest::newRow("section without source") << QStringList{"report", "--project", "Line 7", "--section", "metr", "--out", "r.pdf"} << 2
                                                << "one of --dir ROOT, --port PATH or --demo";
        QTest::newRow("report option elsewhere") << QStringList{"parse", "0001.csv", "--title", "T"} << 2 << "--title does not go with parse";
        QTest::newRow("missing file") << QStringList{"report", "none.csv", "--out", "r.pdf"} << 1 << "none.csv";
        QTest::newRow("not an A-scan") << QStringList{"report", "short.scan", "--out", "r.pdf"} << 1 << "short.scan is not a measurement file of its kind";
        QTest::newRow("empty section") << QStringList{"report", "--project", "Line 7", "--section", "a", "--dir", "gauge", "--out", "r.pdf"} << 1
                                       << "section a of project Line 7 has no files";
        QTest::newRow("no such folder to write") << QStringList{"report", "0001.csv", "--out", "no/r.pdf"} << 1 << "cannot write no/r.pdf";
    }
    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const CliRun result = run(arguments);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QCOMPARE(result.exitCode, exitCode);
        // No failing run may leave r.pdf behind.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("r.pdf"))));
    }

    void reportsNamedFiles()
    {
        const CliRun result = run({"report", "0001.csv", "--out", "files.pdf", "--min", "8", "--title", "Feed line", "--org", "Тепломережа",
                                   "--paper", "letter", "--table", "outside"});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.startsWith(QStringLiteral("Saved files.pdf")), qPrintable(result.out + result.err));
        const QString path = m_dir.filePath(QStringLiteral("files.pdf"));
        const QString text = pdf::text(path);
        QVERIFY(text.contains(QStringLiteral("Feed line")));
        QVERIFY(text.contains(QStringLiteral("Тепломережа")));
        QVERIFY(text.contains(QStringLiteral("FAIL")));
        QCOMPARE(pdf::info(path, QStringLiteral("Page size")), QStringLiteral("612 x 792 pts (letter)"));
    }

    void reportsASectionOfAFolderInItsLanguage()
    {
        const CliRun result = run({"report", "--project", "Line 7", "--section", "metr", "--dir", "gauge", "--out", "section.pdf", "--lang", "ru"});
        QCOMPARE(result.exitCode, 0);
        const QString text = pdf::text(m_dir.filePath(QStringLiteral("section.pdf")));
        QVERIFY(text.contains(QStringLiteral("Сводка файлов")));
        QVERIFY(text.contains(QStringLiteral("Файл 0001.csv")));
        QVERIFY(text.contains(QStringLiteral("Файл 0002.csv")));
        QVERIFY(text.contains(QStringLiteral("Line 7 — Точки")));
    }

    void reportsTheDemoGaugesSection()
    {
        // The demo gauge's storage must be listable before a report is drawn from it.
        const CliRun list = run({"storage", "ls", "--demo"});
        QCOMPARE(list.exitCode, 0);
        const CliRun result = run({"report", "--project", "/", "--section", "metr", "--demo", "--out", "demo.pdf"});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        const QString text = pdf::text(m_dir.filePath(QStringLiteral("demo.pdf")));
        // The line is checked for its prefix only, so the gauge model's number is left free.
        QVERIFY2(pdf::lineOf(text, QStringLiteral("Gauge model")).startsWith(QStringLiteral("Gauge model VG-")), qPrintable(text));
    }

    void helpNamesTheCommand()
    {
        const CliRun result = run({"report", "--help"});
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.contains(QStringLiteral("report --project P --section metr|a|b --out REPORT.pdf")));
        QVERIFY(!result.out.contains(QStringLiteral("plot FILE")));
    }

    // Ctrl-C while the pages are written: status 130, and nothing under the name.
    void anInterruptedReportLeavesNothing()
    {
        // 60000 records make the report take long enough for the signal to arrive while pages are
        // being written.
        QByteArray bytes = "SerialId;01234\r\n";
        for (int i = 0; i < 60000; ++i)
            bytes += "24.01.31;12:00:00;10.5;5920;0;1\r\n";
        QTemporaryDir dir;
        QVERIFY(writeAll(dir.filePath(QStringLiteral("big.csv")), bytes));
        QProcess process;
        start(process, {"report", "big.csv", "--out", "big.pdf", "--table", "all"}, dir.path());
        // Once the temporary file is there, the pages are being written.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() > 1, 30000);
        // signalProcess returns false when the process has already ended, which would leave the
        // interrupt untested.
        QVERIFY2(signalProcess(process, SIGINT), "the report ended before it could be interrupted");
        const CliRun result = finish(process);
        // 130 is the shell convention for a process ended by SIGINT, which is 128 plus signal 2.
        QCOMPARE(result.exitCode, 130);
        // Hidden files are listed too, so a leftover temporary file would also fail the
        // comparison.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.csv"});
    }
};

QTEST_GUILESS_MAIN(TestCliReport)
#include "tst_clireport.moc"
