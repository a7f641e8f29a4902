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
        startHeadless(velmora, arguments);
        QVERIFY(velmora.waitForStarted());
        // The window is up once the process has run for a while without failing.
        QVERIFY(!velmora.waitForFinished(1500));

        velmora.terminate();
        QVERIFY(velmora.waitForFinished(10000));
        QCOMPARE(velmora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velmora.exitCode(), 0);

        // Nothing but the one Bluetooth line, and only when there is no adapter.
        const QStringList lines = QString::fromUtf8(velmora.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() <= 1, qPrintable(lines.join('\n')));
        if (!lines.isEmpty())
            QVERIFY2(lines.first().startsWith(QString::fromUtf8("BLE недоступний: ")), qPrintable(lines.first()));
    }

    // Only https://, or http:// to this computer, is taken as the firmware server.
    void refusesPlainHttpFirmwareServer()
    {
        QProcess velmora;
        startHeadless(velmora, {"--firmware-server", "http://fw.example/"});
        QVERIFY(velmora.waitForFinished(10000));
        QCOMPARE(velmora.exitCode(), 2);
        QVERIFY(velmora.readAllStandardError().startsWith("--firmware-server: http://fw.example/ "));
    }

private:
    void startHeadless(QProcess &velmora, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        env.remove("QT_LOGGING_RULES");
        velmora.setProcessEnvironment(env);
        velmora.start(VELMORA_EXECUTABLE, arguments);
    }

    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
