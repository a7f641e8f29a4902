// SPDX-License-Identifier: MIT
#pragma once

#include "cliarguments.h"
#include "clioutput.h"
#include "devicecandidate.h"
#include "deviceclient.h"
#include "interruptibleclock.h"
#include "transport.h"

#include <QCoroTask>
#include <functional>
#include <memory>

class DemoGauge;
class FolderState;
class HostCommands;
class HostDialogs;
class LiveReadings;
class QTemporaryDir;
class StorageSource;

// One run of velmora-cli: the command the arguments name, over the host's serial commands.
class CliSession
{
public:
    CliSession(HostCommands &commands, CliArguments arguments);
    ~CliSession();

    // Throws the device's or the link's error.
    QCoro::Task<> run();
    // Ctrl-C: ends a running live command cleanly; anything else is cut short
    // (every wait ending at once, or as the command itself stops), and run()
    // then ends (or fails) soon after.
    void interrupt();
    // Whether interrupt() cut the command short.
    bool interrupted() const { return m_interrupted; }
    // What a further Ctrl-C, ending the program at once, would leave behind; empty
    // when there is nothing to say.
    QString cutOffNote() const { return m_cutOffNote ? m_cutOffNote() : QString(); }
    // Whether the command ran to its end with an outcome that is a failure (a
    // firmware update after which the gauge is not updated); the outcome is printed.
    bool unsuccessful() const { return m_unsuccessful; }

private:
    QCoro::Task<> ports();
    QCoro::Task<> info();
    QCoro::Task<> live();
    // Writes the recording (--record) and prints the statistics.
    void endLive(LiveReadings &live);
    // Puts the gauge back and fails with the dictionary text `key`.
    QCoro::Task<> refuse(DeviceClientPtr client, QString key);
    QCoro::Task<> parse();
    QCoro::Task<> plot();
    QCoro::Task<> storage();
    QCoro::Task<> storageCommand(StorageSource &source);
    // Runs `body` over the storage of --dir, or of the gauge at --port or --demo, which
    // is put back afterwards; failures come out with the storage's texts.
    QCoro::Task<> withStorage(std::function<QCoro::Task<>(StorageSource &, DeviceClientPtr)> body);
    QCoro::Task<> report();
    QCoro::Task<> firmware();
    QCoro::Task<> list(StorageSource &source);
    QCoro::Task<> exportFiles(StorageSource &source);
    // Writes the file named by --out and reports it saved.
    void saveOut(const QByteArray &bytes);
    // The folder given by --dir, registered as a picked root for this run.
    QString registerRoot();
    // The port named by --port, or the built-in demo gauge.
    TransportPtr gaugeTransport() const;
    // The same gauge found again after a restart: --port's PATH opened anew (a link
    // such as /dev/serial/by-id/ follows the gauge), or the demo gauge.
    DeviceCandidate::Reconnect gaugeReconnect() const;

    HostCommands &m_commands;
    InterruptibleClock m_clock;
    bool m_interrupted = false;
    bool m_unsuccessful = false;
    CliArguments m_arguments;
    CliOutput m_output;
    // Ctrl-C for a command that takes it itself.
    std::function<Interruption()> m_interrupt;
    std::function<QString()> m_cutOffNote;
    std::unique_ptr<DemoGauge> m_demo;
    // storage: the host's folder commands with a roots file of this run only.
    std::unique_ptr<QTemporaryDir> m_stateDir;
    std::unique_ptr<FolderState> m_folders;
    std::unique_ptr<HostDialogs> m_dialogs;
};
