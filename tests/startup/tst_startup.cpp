// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Starts the real program headless and stops it the way a desktop session does.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutBluetoothAndStopsOnSigterm_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no gauge") << QStringList();
        QTest::newRow("demo gauge") << QStringList{"--demo"};
        QTest::newRow("local firmware server") << QStringList{"--demo", "--firmware-server", "http://127.0.0.1:9/"};
    }

    void startsWithoutBluetoothAndStopsOnSigterm()
    {
        QFETCH(QStringList, arguments);
        QProcess velmora;
        // startHeadless sets the isolated environment and creates the temporary folder before the
        // process starts.
        startHeadless(velmora, arguments);
        QVERIFY(velmora.waitForStarted());
        // The window is up once the process has run for a while without failing.
        QVERIFY(!velmora.waitForFinished(1500));

        // On Unix QProcess::terminate sends SIGTERM. The checks below expect NormalExit with code
        // 0, so the program has to catch the signal and quit through its own shutdown; a process
        // killed by the signal would report CrashExit.
        velmora.terminate();
        QVERIFY(velmora.waitForFinished(10000));
        QCOMPARE(velmora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velmora.exitCode(), 0);

        // Nothing but the one Bluetooth line, in the interface language, and only when there is no adapter.
        const QStringList lines = QString::fromUtf8(velmora.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        // When there is more than one line, every line is printed with the failure so the
        // unexpected output can be seen.
        QVERIFY2(lines.size() <= 1, qPrintable(lines.join('\n')));
        // Empty stderr is accepted, because a machine with an adapter prints nothing.
        if (!lines.isEmpty())
            QVERIFY2(lines.first().startsWith(QStringLiteral("BLE unavailable: ")), qPrintable(lines.first()));
    }

    // The firmware server is asked only on demand: a start loads no TLS libraries.
    void startLoadsNoTls()
    {
        QProcess velmora;
        startHeadless(velmora, {"--demo"});
        QVERIFY(velmora.waitForStarted());
        QVERIFY(!velmora.waitForFinished(1500));
        // /proc/PID/maps lists the files mapped into the running process, which makes this test
        // Linux-only. It must be read before terminate, because the entry disappears once the
        // process exits.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(velmora.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        velmora.terminate();
        QVERIFY(velmora.waitForFinished(10000));
        // These are plain substring checks on the map text: any mapped path containing either name
        // fails the test.
        QVERIFY(!mapped.contains("libssl") && !mapped.contains("opensslbackend"));
    }

    // Only https://, or http:// to this computer, is taken as the firmware server.
    void refusesPlainHttpFirmwareServer()
    {
        QProcess velmora;
        startHeadless(velmora, {"--firmware-server", "http://fw.example/"});
        // There is no waitForStarted and no pause here: the program must exit on its own, before
        // any window is shown.
        QVERIFY(velmora.waitForFinished(10000));
        QCOMPARE(velmora.exitCode(), 2);
        // Only the start of the message is pinned (the option, the URL and a space), so the
        // wording of the reason can change without breaking the test.
        QVERIFY(velmora.readAllStandardError().startsWith("--firmware-server: http://fw.example/ "));
    }

    // Wrong screenshot values stop before anything starts, with the dictionary's message.
    void refusesBadScreenshotOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The temporary home exists, so it is a valid --folder value for the rows that test other
        // options.
        const QString dir = m_home.path();
        const QString badOpen = "--open takes PROJECT/SECTION/NAME with SECTION metr, a or b "
                                "(an empty PROJECT is the root, e.g. /metr/0001.csv)";
        const QString badMark = "--mark takes peak numbers from 1 separated by commas, e.g. 1,3";
        const QString markNeedsAScan = "--mark needs --open with an A-scan (SECTION a)";
        // The expected text embeds the same absolute path, so the row does not depend on where the
        // temporary folder lives.
        QTest::newRow("folder missing") << QStringList{"--folder", dir + "/none"}
                                        << QString("--folder: %1/none is not a folder").arg(dir);
        QTest::newRow("open without a source") << QStringList{"--open", "/metr/x.csv"} << "--open needs --folder or --demo";
        // The value lacks the leading slash, so it has only two parts instead of
        // PROJECT/SECTION/NAME.
        QTest::newRow("open without project") << QStringList{"--folder", dir, "--open", "metr/x.csv"} << badOpen;
        QTest::newRow("open unknown section") << QStringList{"--demo", "--open", "P/c/x.csv"} << badOpen;
        QTest::newRow("open without name") << QStringList{"--folder", dir, "--open", "P/a/"} << badOpen;
        // Numbering starts at 1, so a single 0 makes the whole list fail even though 2 is valid.
        QTest::newRow("mark zero") << QStringList{"--folder", dir, "--open", "P/a/x.scan", "--mark", "0,2"} << badMark;
        QTest::newRow("mark not a number") << QStringList{"--folder", dir, "--open", "P/a/x.scan", "--mark", "1,x"} << badMark;
        QTest::newRow("mark without open") << QStringList{"--folder", dir, "--mark", "1"} << markNeedsAScan;
        QTest::newRow("report without open") << QStringList{"--folder", dir, "--report"} << "--report needs --open";
        // metr is the points section, not an A-scan, so --mark is refused just as if --open were
        // missing.
        QTest::newRow("mark on points") << QStringList{"--folder", dir, "--open", "/metr/x.csv", "--mark", "1"}
                                        << markNeedsAScan;
    }

    void refusesBadScreenshotOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess velmora;
        startHeadless(velmora, QStringList{"--screenshot", m_home.filePath("shot.png")} + arguments);
        QVERIFY(velmora.waitForFinished(10000));
        QCOMPARE(velmora.exitCode(), 2);
        // The whole of stderr, trimmed, must equal the message, so any extra line such as a log or
        // Bluetooth note fails the row.
        QCOMPARE(QString::fromUtf8(velmora.readAllStandardError()).trimmed(), message);
        QVERIFY(!QFile::exists(m_home.filePath("shot.png")));
    }

    // The picture is taken only once the folder or the demo gauge has the file open;
    // a run, taken or failed, leaves no temporary folder behind.
    void opensFileBeforeScreenshot_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("failure");
        const QString folder = m_home.filePath("gauge");
        // The rows open Pipe/a/echo.scan from the a-scan folder made here, so the success expected
        // below relies on section a being stored in that folder.
        QDir().mkpath(folder + "/Pipe/a-scan");
        writeFile(folder + "/root.csv", "SerialId;1234\r\n24.03.11;09:55:26;10.00;5930;1;2\r\n");
        // A zero-filled image standing in for an A-scan file.
        writeFile(folder + "/Pipe/a-scan/echo.scan", QByteArray(504, '\0'));
        QTest::newRow("folder, root points file") << QStringList{"--folder", folder, "--open", "/metr/root.csv"} << QString();
        QTest::newRow("folder, A-scan in a project") << QStringList{"--folder", folder, "--open", "Pipe/a/echo.scan"}
                                                     << QString();
        QTest::newRow("folder, missing file") << QStringList{"--folder", folder, "--open", "/metr/none.csv"}
                                              << "Screenshot failed: /metr/none.csv could not be opened: Not found: none.csv";
        QTest::newRow("demo gauge, root A-scan") << QStringList{"--demo", "--open", "/a/240306092213.scan"} << QString();
    }

    void opensFileBeforeScreenshot()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, failure);
        const QString shot = m_home.filePath("open.png");
        // Every row uses the same picture name, so a file left by an earlier row is removed first.
        // Otherwise the exists check below could pass on a stale file.
        QFile::remove(shot);
        QProcess velmora;
        startHeadless(velmora, QStringList{"--screenshot", shot} + arguments);
        QVERIFY(velmora.waitForFinished(30000));
        const QString errors = QString::fromUtf8(velmora.readAllStandardError()).trimmed();
        QCOMPARE(velmora.exitCode(), failure.isEmpty() ? 0 : 1);
        QCOMPARE(errors, failure);
        QCOMPARE(QFile::exists(shot), failure.isEmpty());
        // TMPDIR of the child points here, so the program has to clean up its temporary files
        // whether the picture was taken or not.
        QVERIFY(QDir(temporaryFolder()).isEmpty());
    }

    void printsUsage()
    {
        QProcess velmora;
        startHeadless(velmora, {"--help"});
        QVERIFY(velmora.waitForFinished(10000));
        QCOMPARE(velmora.exitCode(), 0);
        const QString usage = QString::fromUtf8(velmora.readAllStandardOutput());
        QVERIFY(usage.startsWith("Usage: velmora [options]"));
        // Only these three option lines are checked; the rest of the usage text can change freely.
        for (const char *option : {"--folder DIR", "--open PROJECT/SECTION/NAME", "--mark N,M"})
            QVERIFY2(usage.contains(option), option);
    }

    // Neither needs a display: none is there to be had.
    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("start");
        QTest::newRow("--help") << "--help" << "Usage: velmora [options]";
        QTest::newRow("-h") << "-h" << "Usage: velmora [options]";
        // VELMORA_VERSION is pasted as a string literal, so the expected output is the name, a
        // space, the version and a newline.
        QTest::newRow("--version") << "--version" << "velmora " VELMORA_VERSION "\n";
    }

    void answersWithoutADisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, start);
        QProcessEnvironment env = headlessEnvironment();
        // Removing the platform and display variables leaves no way to open a window. A run that
        // tried to set up the GUI would fail instead of answering.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        QProcess velmora;
        velmora.setProcessEnvironment(env);
        // The process is started directly rather than through startHeadless, because this test
        // needs the modified environment.
        velmora.start(VELMORA_EXECUTABLE, {option});
        QVERIFY(velmora.waitForFinished(10000));
        QCOMPARE(velmora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velmora.exitCode(), 0);
        const QString out = QString::fromUtf8(velmora.readAllStandardOutput());
        QVERIFY2(out.startsWith(start), qPrintable(out));
    }

private:
    // A failing QVERIFY here returns only from this helper, not from the calling test; the file
    // closes when it goes out of scope.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QString temporaryFolder() const { return m_home.filePath("tmp"); }

    void startHeadless(QProcess &velmora, const QStringList &arguments)
    {
        // The folder is created before every start, because TMPDIR has to exist for the child and
        // opensFileBeforeScreenshot expects it to be left empty.
        QDir().mkpath(temporaryFolder());
        velmora.setProcessEnvironment(headlessEnvironment());
        velmora.start(VELMORA_EXECUTABLE, arguments);
    }

    QProcessEnvironment headlessEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Home, configuration and data all live under m_home, so the runs never read or write the
        // user's own settings.
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        env.insert("TMPDIR", temporaryFolder());
        // Owned and private, so nothing falls back to a runtime folder under TMPDIR.
        env.insert("XDG_RUNTIME_DIR", m_home.path());
        // Custom logging rules could add lines to stderr, and several tests compare stderr
        // exactly.
        env.remove("QT_LOGGING_RULES");
        // Messages before the settings are read speak the system's language.
        env.insert("LANG", "en_US.UTF-8");
        env.insert("LC_ALL", "en_US.UTF-8");
        // LANGUAGE can take precedence over LANG and LC_ALL when messages are translated, so it is
        // dropped to keep the expected English texts valid.
        env.remove("LANGUAGE");
        return env;
    }

    // A single temporary home is shared by every test and row in this object and removed when the
    // object is destroyed.
    QTemporaryDir m_home;
};

// The test runner itself needs no GUI; only the child processes it starts use the offscreen
// platform.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
