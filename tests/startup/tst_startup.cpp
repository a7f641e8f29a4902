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
    }

    void startsWithoutBluetoothAndStopsOnSigterm()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.remove("QT_LOGGING_RULES");

        QProcess velmora;
        velmora.setProcessEnvironment(env);
        velmora.start(VELMORA_EXECUTABLE, arguments);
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
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
