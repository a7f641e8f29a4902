// SPDX-License-Identifier: MIT
// The baseline startup_bench measures the program against: a Qt Quick window with
// one Text, which ends after its first frame. `minimal_quick FILE` grabs that frame
// into a PNG first, as `velmora --screenshot` does.
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window { width: 1100; height: 720; visible: true; Text { text: \"Velmora\" } }");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int status = 0;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&] {
            if (!file.isEmpty() && !window->grabWindow().save(file, "PNG"))
                status = 1;
            QCoreApplication::quit();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    app.exec();
    return status;
}
