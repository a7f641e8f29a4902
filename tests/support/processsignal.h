// SPDX-License-Identifier: MIT
#pragma once

class QProcess;

// Sends `signal` to the program of `process`; false when it has ended.
// QProcess answers pid 0 once its program has ended, and kill(0, …) would reach the
// whole process group, the test runner included.
bool signalProcess(const QProcess &process, int signal);
