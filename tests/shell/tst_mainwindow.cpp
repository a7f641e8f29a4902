#include "clock.h"
#include "connectionmanager.h"
#include "demogauge.h"
#include "detachedtask.h"
#include "localization.h"
#include "protocoldetection.h"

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

    void showsTheConnectedGauge()
    {
        Clock &clock = Clock::system();
        DemoGauge demo(clock);
        ConnectionManager connection(
            clock, [&clock](TransportPtr transport) { return detectProtocol(std::move(transport), clock); },
            [](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return TransportPtr(); });
        QQmlApplicationEngine engine;
        engine.setInitialProperties({{"connection", QVariant::fromValue(&connection)}});
        engine.load(QUrl("qrc:/Velmora/Shell/Main.qml"));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *label = engine.rootObjects().first()->findChild<QObject *>("connectionLabel");
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QString());

        startDetached(connection.connect(demo.transport()));
        QTRY_COMPARE(label->property("text").toString(), translate("conn.demoGauge"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
