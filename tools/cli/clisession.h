#pragma once

#include "cliarguments.h"
#include "clioutput.h"
#include "deviceclient.h"
#include "transport.h"

#include <QCoroTask>
#include <memory>

class Clock;
class DemoGauge;
class FolderState;
class HostCommands;
class HostDialogs;
class QTemporaryDir;
class StorageSource;

// One run of velmora-cli: the command the arguments name, over the host's serial commands.
class CliSession
{
public:
    CliSession(HostCommands &commands, Clock &clock, CliArguments arguments);
    ~CliSession();

    // Throws the device's or the link's error.
    QCoro::Task<> run();
    // Ctrl-C: ends a running live command cleanly. False when there is nothing
    // to end cleanly yet, while the gauge is still being detected.
    bool interrupt();

private:
    QCoro::Task<> ports();
    QCoro::Task<> info();
    QCoro::Task<> live();
    // Puts the gauge back and fails with the dictionary text `key`.
    QCoro::Task<> refuse(DeviceClientPtr client, QString key);
    QCoro::Task<> parse();
    QCoro::Task<> storage();
    QCoro::Task<> storageCommand(StorageSource &source);
    QCoro::Task<> list(StorageSource &source);
    QCoro::Task<> exportFiles(StorageSource &source);
    // Writes a whole file through the host's export folder commands.
    QCoro::Task<> writeFile(QString path, QByteArray bytes);
    // The folder given by --dir, registered as a picked root for this run.
    QString registerRoot();
    // The port named by --port, or the built-in demo gauge.
    TransportPtr gaugeTransport() const;

    HostCommands &m_commands;
    Clock &m_clock;
    CliArguments m_arguments;
    CliOutput m_output;
    std::function<void()> m_interrupt;
    std::unique_ptr<DemoGauge> m_demo;
    // storage: the host's folder commands with a roots file of this run only.
    std::unique_ptr<QTemporaryDir> m_stateDir;
    std::unique_ptr<FolderState> m_folders;
    std::unique_ptr<HostDialogs> m_dialogs;
};
