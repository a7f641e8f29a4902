// SPDX-License-Identifier: MIT
#include "qmlcheck.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

QStringList checkQmlFiles(QQmlEngine &engine, QQuickWindow &window)
{
    // Waits up to 10 s for the window to be exposed, handing the event loop slices of at most 50
    // ms so it can be shown.
    const QDeadlineTimer deadline(10000);
    while (!window.isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QStringList problems;
    if (!window.isExposed())
        problems.append(QStringLiteral("The window was never shown."));
    // Every .qml resource under :/Velmora, subfolders included, is loaded as its own component in
    // the window's engine and its errors collected; an empty list means all of them loaded.
    QDirIterator files(QStringLiteral(":/Velmora"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // ":/Velmora/Shell/Main.qml" is loaded as qrc:/Velmora/Shell/Main.qml, as the window is.
        const QUrl url(QStringLiteral("qrc") + files.next());
        const QQmlComponent component(&engine, url);
        for (const QQmlError &error : component.errors())
            problems.append(error.toString());
    }
    return problems;
}
