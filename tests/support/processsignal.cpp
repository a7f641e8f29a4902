// SPDX-License-Identifier: MIT
#include "processsignal.h"

#include <QProcess>
#include <csignal>

bool signalProcess(const QProcess &process, int signal)
{
    const qint64 pid = process.processId();
    // A kill that fails, for example because the process is already gone, also answers false.
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}
