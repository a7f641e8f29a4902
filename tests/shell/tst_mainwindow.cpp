// SPDX-License-Identifier: MIT
#include "appservices.h"
#include "clock.h"
#include "commandharness.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmora_DevicePlugin)
Q_IMPORT_QML_PLUGIN(Velmora_StoragePlugin)

namespace {

// The program, built next to the tests' folder.
QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../velmora"));
}

// The program run with `arguments` in a home of its own; answers its exit code.
// `extra` adds to its environment.
int runProgram(const QTemporaryDir &home, const QStringList &arguments, QByteArray *errors = nullptr,
               const QProcessEnvironment &extra = {})
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(extra);
    program.setProcessEnvironment(environment);
    program.start(programPath(), arguments);
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    if (errors)
        *errors = program.readAllStandardError();
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// An X server of its own on a free display, for as long as the object lives.
class XServer
{
public:
    XServer()
    {
        // -displayfd 1: the server picks a free display and prints its number.
        m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(5000))
            return;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
        }
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~XServer()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

    // ":N", or empty when the server did not start.
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void windowLoadsWithItsGeometry()
    {
        CommandHarness host;
        AppServices services(host.commands(), Clock::system(), nullptr);
        services.provideToQml();
        QQmlApplicationEngine engine;
        // The modules' files live under qrc:/Velmora/<Module>.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QList<QQmlError> warnings;
        connect(&engine, &QQmlApplicationEngine::warnings, this,
                [&](const QList<QQmlError> &list) { warnings += list; });
        engine.load(QUrl("qrc:/Velmora/Shell/Main.qml"));
        QCOMPARE(engine.rootObjects().size(), 1);

        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->title(), "Velmora");
        QCOMPARE(window->size(), QSize(1100, 720));
        QCOMPARE(window->minimumSize(), QSize(360, 480));
        QVERIFY(window->isVisible());
        QVERIFY(!(window->flags() & Qt::FramelessWindowHint));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->grabWindow().isNull());

        // The layout follows the window's width at once.
        QVERIFY(!services.layout.compact());
        window->resize(760, 720);
        QTRY_VERIFY(services.layout.compact());
        QVERIFY(!window->grabWindow().isNull());
        window->resize(761, 720);
        QTRY_VERIFY(!services.layout.compact());
        for (const QQmlError &warning : std::as_const(warnings))
            qWarning().noquote() << warning.toString();
        QVERIFY(warnings.isEmpty());
    }

    // Every view of the program loads in a real X window through the platform's own
    // plugin, so a view that needs a module the installation lacks fails here.
    void everyViewLoadsInARealWindow()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("Loading every view under AddressSanitizer outlasts the test's time; the normal suite runs it");
#endif
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed");
        const XServer server;
        QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
        QTemporaryDir home;
        QProcessEnvironment check;
        check.insert(QStringLiteral("DISPLAY"), server.display());
        check.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        check.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        check.insert(QStringLiteral("VELMORA_CHECK_QML"), QStringLiteral("1"));
        QByteArray errors;
        const int code = runProgram(home, {}, &errors, check);
        QVERIFY2(code == 0, errors.constData());
    }

    // With --details the picture is taken only once the device details could be opened.
    void screenshotWritesThePictureAndKeepsTheSettings()
    {
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("frame.png"));
        QByteArray errors;
        const int code = runProgram(home,
                                    {"--screenshot", file, "--size", "390x844", "--lang", "en", "--theme", "dark",
                                     "--page", "settings", "--demo", "--details"},
                                    &errors);
        QVERIFY2(code == 0, errors.constData());

        const QImage image(file);
        QCOMPARE(image.size(), QSize(390, 844));
        // Dark theme: the bottom of the page area shows the dark background.
        QVERIFY(image.pixelColor(200, 700).lightness() < 40);
        // Neither the language nor the theme reached the user's settings.
        QVERIFY(QDir(home.filePath(QStringLiteral("config"))).isEmpty());
        QVERIFY(QDir(home.filePath(QStringLiteral("data"))).isEmpty());
    }

    // --listen: the readings arrive while the window shows the Live page, so the page
    // is drawn again as they come (the demo gauge sends ten a second).
    void listenRedrawsTheShownPage()
    {
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("live.png"));
        QByteArray errors;
        QProcessEnvironment renderLogging;
        renderLogging.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop=true"));
        const int code = runProgram(home, {"--screenshot", file, "--lang", "en", "--page", "live", "--demo", "--listen", "3"},
                                    &errors, renderLogging);
        QVERIFY2(code == 0, errors.constData());
        QCOMPARE(QImage(file).size(), QSize(1100, 720));
        const qsizetype frames = errors.count("Frame rendered");
        QVERIFY2(frames >= 30, qPrintable(QString::number(frames)));
    }

    void screenshotFailsWithAReason_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("size") << QStringList{"--size", "wide"} << "--size";
        QTest::newRow("language") << QStringList{"--lang", "de"} << "--lang";
        QTest::newRow("page") << QStringList{"--page", "home"} << "--page";
        QTest::newRow("listen seconds") << QStringList{"--listen", "0", "--demo"} << "--listen";
        QTest::newRow("listen without the demo gauge") << QStringList{"--listen", "3"} << "--demo";
        QTest::newRow("details without the demo gauge") << QStringList{"--details"} << "--demo";
        QTest::newRow("demo gauge switch") << QStringList{"--demo-faults", "--drop-after x"} << "--drop-after";
        QTest::newRow("unwritable file") << QStringList{"--lang", "en"} << "cannot write";
    }

    void screenshotFailsWithAReason()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("missing/folder/frame.png"));
        QByteArray errors;
        const int code = runProgram(home, QStringList{"--screenshot", file} + arguments, &errors);
        QVERIFY(code != 0);
        QVERIFY2(errors.contains(reason.toUtf8()), errors.constData());
        QVERIFY(!QFile::exists(file));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
