#include "exportcommands.h"

#include "folderstate.h"
#include "hostcommands.h"
#include "hostdialogs.h"
#include "hosterror.h"
#include "oserror.h"
#include "pathresolver.h"
#include "wholefilewriter.h"

namespace {

const QString kName = QStringLiteral("name");
const QString kData = QStringLiteral("data");
const QString kDir = QStringLiteral("dir");

QVariant saveFile(HostDialogs &dialogs, const CommandArgs &args)
{
    const std::optional<QString> target = dialogs.pickSaveFile(args.string(kName));
    if (!target)
        return false;
    throwIfOsError(WholeFileWriter(*target).write(args.bytes(kData)));
    return true;
}

QVariant pickExportDir(FolderState &state, HostDialogs &dialogs)
{
    const std::optional<QString> picked = dialogs.pickFolder(QString());
    if (!picked)
        return {};
    state.addExportDir(*picked);
    return *picked;
}

// Only into a folder picked in this run, compared as exact text.
QVariant exportWrite(FolderState &state, const CommandArgs &args)
{
    const QString dir = args.string(kDir);
    if (!state.hasExportDir(dir))
        throw HostError(QStringLiteral("denied: export folder not picked"));
    const QString name = args.string(kName);
    PathResolver::checkComponent(name);
    throwIfOsError(WholeFileWriter(PathResolver::join(dir, name)).write(args.bytes(kData)));
    return {};
}

} // namespace

void installExportCommands(HostCommands &commands, FolderState &state, HostDialogs &dialogs)
{
    const CommandParam name{kName, ArgType::String};
    const CommandParam data{kData, ArgType::Bytes};
    commands.add(QStringLiteral("file_save"), Runs::Task, {name, data},
                 [&dialogs](const CommandArgs &args) { return saveFile(dialogs, args); });
    commands.add(QStringLiteral("export_dir_pick"), Runs::Task, {},
                 [&state, &dialogs](const CommandArgs &) { return pickExportDir(state, dialogs); });
    commands.add(QStringLiteral("export_write"), Runs::Task, {{kDir, ArgType::String}, name, data},
                 [&state](const CommandArgs &args) { return exportWrite(state, args); });
}
