// SPDX-License-Identifier: MIT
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
    // Fails when a change did not succeed: with the store's error, or when the link
    // went, with the link's text and the dictionary text `sentKey` saying the change
    // had been sent.
    void require(bool done, const QString &sentKey) const;
    // The lost link's reason followed by the dictionary text `outcomeKey`.
    QString lostLinkText(const QString &outcomeKey) const;
    // Fails as wrong usage unless --confirm-sn is the gauge's serial number.
    void requireSerial() const;
    // Fails unless the gauge speaks protocol v2 and, if given, announces `cap`.
    void requireV2(const QString &cap = QString()) const;
    void requireProbe(int index) const;
    // {v, id, and the entry's name and cat}.
    QJsonObject currentSpeed() const;

    Clock &m_clock;
    const CliArguments &m_arguments;
    const CliOutput &m_output;
    ConnectionManager m_manager;
    ParamsStore m_store;
};
