// SPDX-License-Identifier: MIT
#pragma once

#include "commandargs.h"

#include <QCoroTask>
#include <QHash>
#include <QThreadPool>
#include <QVariant>
#include <functional>

// Where a command runs: at once on the calling (GUI) thread, or as a task on the
// host's worker pool while the caller awaits it.
enum class Runs { AtOnce, Task };

// A command's body: plain, blocking code that answers a value or throws HostError.
// A null QVariant answers null; a QByteArray answers raw bytes.
using CommandBody = std::function<QVariant(const CommandArgs &)>;

// The host's command table: the one way the application half reaches serial ports,
// picked folders, export folders, dialogs and the link opener.
class HostCommands
{
public:
    HostCommands();
    ~HostCommands();

    void add(const QString &name, Runs runs, QList<CommandParam> params, CommandBody body);

    // Runs the command `name` (matched byte for byte) with the named arguments.
    // Throws HostError with the command's error text, or naming the command or
    // argument that could not be matched or decoded.
    QCoro::Task<QVariant> invoke(QString name, QVariantMap args) const;

    QStringList names() const { return m_table.keys(); }

private:
    struct Command
    {
        Runs runs;
        QList<CommandParam> params;
        CommandBody body;
    };

    QHash<QString, Command> m_table;
    mutable QThreadPool m_pool;
};
