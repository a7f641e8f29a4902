// SPDX-License-Identifier: MIT
#include "androidcommands.h"

#include "androidplugins.h"
#include "hostcommands.h"
#include "hosterror.h"

namespace {

// Suffix that both desktop refusals append to the plugin name, so open_system_settings and
// android_files fail with matching text.
const QString kPhoneOnly = QStringLiteral(": лише на Android");

// The eight file operations android_files recognises; any other name is refused as bad arguments
// rather than as phone-only.
const QStringList kFileCommands{
    QStringLiteral("saveFile"), QStringLiteral("pickDir"), QStringLiteral("list"), QStringLiteral("read"),
    QStringLiteral("write"),    QStringLiteral("mkdir"),   QStringLiteral("rename"), QStringLiteral("remove"),
};

} // namespace

void installAndroidCommands(HostCommands &commands, AndroidPlugins &)
{
    // The request flag is ignored: the answer is always granted, with an empty kind and
    // locationOff false.
    commands.add(QStringLiteral("ble_access"), Runs::Task, {{QStringLiteral("request"), ArgType::Bool}},
                 [](const CommandArgs &) {
                     return QVariant(QVariantMap{{QStringLiteral("state"), QStringLiteral("granted")},
                                                 {QStringLiteral("kind"), QString()},
                                                 {QStringLiteral("locationOff"), false}});
                 });
    // The declared QVariant return type lets a lambda that only throws serve as a command body.
    commands.add(QStringLiteral("open_system_settings"), Runs::Task, {{QStringLiteral("kind"), ArgType::String}},
                 [](const CommandArgs &) -> QVariant { throw HostError(QStringLiteral("vlmplatform") + kPhoneOnly); });
    commands.add(QStringLiteral("android_files"), Runs::Task,
                 {{QStringLiteral("command"), ArgType::String}, {QStringLiteral("args"), ArgType::Object}},
                 [](const CommandArgs &args) -> QVariant {
                     const QString command = args.string(QStringLiteral("command"));
                     // Checked before the refusal, so an unknown name gives "bad_args: <name>" and
                     // a known one the phone-only error.
                     if (!kFileCommands.contains(command))
                         throw HostError(QStringLiteral("bad_args: ") + command);
                     throw HostError(QStringLiteral("vlmfiles") + kPhoneOnly);
                 });
}
