#include "appservices.h"
#include "clock.h"
#include "commandharness.h"

#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTest>

Q_IMPORT_QML_PLUGIN(Velmora_ShellPlugin)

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
        QList<QQmlError> warnings;
        connect(&engine, &QQmlApplicationEngine::warnings, this,
                [&](const QList<QQmlError> &list) { warnings += list; });
        engine.load(QUrl("qrc:/Velmora/Shell/Main.qml"));
        QCOMPARE(engine.rootObjects().size(), 1);
        QVERIFY(warnings.isEmpty());

        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->title(), "Velmora");
        QCOMPARE(window->size(), QSize(1100, 720));
        QCOMPARE(window->minimumSize(), QSize(360, 480));
        QVERIFY(window->isVisible());
        QVERIFY(!(window->flags() & Qt::FramelessWindowHint));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->grabWindow().isNull());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
