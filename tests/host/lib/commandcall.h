// SPDX-License-Identifier: MIT
#pragma once

#include "awaittask.h"
#include "hostcommands.h"
#include "hosterror.h"

// Runs a command and answers its value, or its error text prefixed with "error: ".
inline QVariant call(const HostCommands &commands, const QString &name, const QVariantMap &args)
{
    try {
        return awaitTask(commands.invoke(name, args));
    } catch (const HostError &e) {
        return QStringLiteral("error: ") + e.message();
    }
}
