#pragma once

#include "cliarguments.h"
#include "clioutput.h"
#include "connectionmanager.h"
#include "paramsstore.h"

#include <QCoroTask>

class Clock;

// The commands for the gauge's velocities, probes, settings, clock and memory,
// over the program's own connection manager and parameters' store.
class ParamsCommands
{
public:
    ParamsCommands(Clock &clock, const CliArguments &arguments, const CliOutput &output);

    // Connects over `transport`, runs the command and disconnects, leaving the gauge
    // as it was found. Throws the gauge's refusal, the link's error, or UsageError.
    QCoro::Task<> run(TransportPtr transport);

private:
    QCoro::Task<> command();
    QCoro::Task<> speed();
    QCoro::Task<> probe();
    QCoro::Task<> settings();
    QCoro::Task<> clock();
    QCoro::Task<> resetSettings();
    QCoro::Task<> erase();
    // Loads the store; fails with its error.
    QCoro::Task<> load();
    // Fails with the store's error when a change did not succeed.
    void require(bool done) const;
    // Fails unless the gauge speaks protocol v2 and, if given, announces `cap`.
    void requireV2(const QString &cap = QString()) const;
    void requireProbe(int index) const;
    // The changes in an order the gauge accepts one at a time: with both limits
    // changed, the upper one first when the new lower one is above the old upper one.
    QList<std::pair<QString, QString>> writeOrder() const;
    // {v, id, and the entry's name and cat}.
    QJsonObject currentSpeed() const;

    Clock &m_clock;
    const CliArguments &m_arguments;
    const CliOutput &m_output;
    ConnectionManager m_manager;
    ParamsStore m_store;
};
