#pragma once

#include "cliarguments.h"
#include "clioutput.h"
#include "transport.h"

#include <QCoroTask>
#include <memory>

class Clock;
class DemoGauge;
class HostCommands;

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
    // The port named by --port, or the built-in demo gauge.
    TransportPtr gaugeTransport() const;

    HostCommands &m_commands;
    Clock &m_clock;
    CliArguments m_arguments;
    CliOutput m_output;
    std::function<void()> m_interrupt;
    std::unique_ptr<DemoGauge> m_demo;
};
