// SPDX-License-Identifier: MIT
#include "serialcommands.h"

#include "hostcommands.h"
#include "portdescription.h"
#include "serialstate.h"

void installSerialCommands(HostCommands &commands, SerialState &state)
{
    // Each call enumerates the system anew. Ports without a record are skipped, so the list may be
    // empty.
    commands.add(QStringLiteral("serial_list"), Runs::AtOnce, {}, [](const CommandArgs &) {
        QVariantList records;
        for (const PortDescription &port : availablePortDescriptions()) {
            if (const auto record = portRecord(port))
                records.append(*record);
        }
        return QVariant(records);
    });

    // state is captured by reference, so it must outlive every registered command.
    commands.add(QStringLiteral("serial_open"), Runs::AtOnce,
                 {{QStringLiteral("path"), ArgType::String},
                  {QStringLiteral("baudRate"), ArgType::UInt32},
                  {QStringLiteral("onEvent"), ArgType::Channel}},
                 [&state](const CommandArgs &args) {
                     // The answer is the new port's id. A failure to open or configure the port
                     // propagates as the HostError thrown by SerialDevice::open.
                     return QVariant(state.open(args.string(QStringLiteral("path")),
                                                args.u32(QStringLiteral("baudRate")),
                                                args.channel(QStringLiteral("onEvent"))));
                 });

    commands.add(QStringLiteral("serial_write"), Runs::AtOnce,
                 {{QStringLiteral("id"), ArgType::UInt32}, {QStringLiteral("data"), ArgType::Bytes}},
                 [&state](const CommandArgs &args) {
                     // This returns only after the bytes have been sent, or it throws with the
                     // reason. Success answers null.
                     state.write(args.u32(QStringLiteral("id")), args.bytes(QStringLiteral("data")));
                     return QVariant();
                 });

    commands.add(QStringLiteral("serial_close"), Runs::AtOnce, {{QStringLiteral("id"), ArgType::UInt32}},
                 [&state](const CommandArgs &args) {
                     // An unknown or already closed id is ignored by close, so this answers null
                     // as well.
                     state.close(args.u32(QStringLiteral("id")));
                     return QVariant();
                 });
}
