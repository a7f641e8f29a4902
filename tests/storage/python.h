// SPDX-License-Identifier: MIT
#pragma once

// Runs the system Python (with its spreadsheet and archive modules) on a script
// for tests that read the writers' output with an independent reader.
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTest>

inline QByteArray runPython(const QStringList &arguments)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning("python failed: %s", python.readAllStandardError().constData());
        return {};
    }
    return python.readAllStandardOutput();
}
