// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread, so the program
// leaves its event loop and closes its ports and windows in order. A second
// signal, or any signal while the event loop cannot answer (setExitAtOnce), ends
// the process from the signal handler itself.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // How the handler ends the process: `message` on standard error, then `status`.
    // Without it, nothing is written and the status is 128 plus the signal number.
    void setHardExit(const QByteArray &message, int status);
    // While true, the first signal already ends the process from the handler.
    void setExitAtOnce(bool atOnce);

signals:
    void received();

private:
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_message; // kept alive for the handler
};
