// SPDX-License-Identifier: MIT
#include "exportcommands.h"

#include "folderstate.h"
#include "hostcommands.h"
#include "hostdialogs.h"
#include "hosterror.h"
#include "oserror.h"
#include "pathresolver.h"
#include "wholefilewriter.h"

#include <QFileInfo>
#include <QUrl>

namespace {

const QString kName = QStringLiteral("name");
const QString kData = QStringLiteral("data");
const QString kDir = QStringLiteral("dir");
const QString kTitle = QStringLiteral("title");
const QString kFilter = QStringLiteral("filter");

// The path written, or null when cancelled.
QVariant saveFile(FolderState &state, HostDialogs &dialogs, const CommandArgs &args)
{
    const std::optional<QString> target = dialogs.pickSaveFile(args.string(kName));
    if (!target)
        return {};
    throwIfOsError(WholeFileWriter(*target).write(args.bytes(kData)));
    state.addSavedDir(QFileInfo(*target).absolutePath());
    return *target;
}

// The path the user chose for a file the application writes itself (a report
// written as it is laid out), or null when cancelled. Its folder counts as saved
// into, so that folder_show may open it once the file is there.
QVariant pickSavePath(FolderState &state, HostDialogs &dialogs, const CommandArgs &args)
{
    const std::optional<QString> target = dialogs.pickSaveFile(args.string(kName));
    if (!target)
        return {};
    state.addSavedDir(QFileInfo(*target).absolutePath());
    return *target;
}

// The path of a file the user chose to read, or null when cancelled.
QVariant pickFile(HostDialogs &dialogs, const CommandArgs &args)
{
    const std::optional<QString> chosen = dialogs.pickOpenFile(args.string(kTitle), args.string(kFilter));
    return chosen ? QVariant(*chosen) : QVariant();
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

// Opens, in the desktop's file manager, a folder this run saved or exported into.
QVariant showFolder(FolderState &state, const UrlLauncher &launch, const CommandArgs &args)
{
    const QString dir = args.string(kDir);
    if (!state.hasSavedDir(dir) && !state.hasExportDir(dir))
        throw HostError(QStringLiteral("denied: nothing was saved into this folder"));
    launch(QUrl::fromLocalFile(dir).toString());
    return {};
}

} // namespace

void installExportCommands(HostCommands &commands, FolderState &state, HostDialogs &dialogs, UrlLauncher launch)
{
    const CommandParam name{kName, ArgType::String};
    const CommandParam data{kData, ArgType::Bytes};
    commands.add(QStringLiteral("file_save"), Runs::Task, {name, data},
                 [&state, &dialogs](const CommandArgs &args) { return saveFile(state, dialogs, args); });
    commands.add(QStringLiteral("file_save_path"), Runs::Task, {name},
                 [&state, &dialogs](const CommandArgs &args) { return pickSavePath(state, dialogs, args); });
    commands.add(QStringLiteral("file_pick"), Runs::Task, {{kTitle, ArgType::String}, {kFilter, ArgType::String}},
                 [&dialogs](const CommandArgs &args) { return pickFile(dialogs, args); });
    commands.add(QStringLiteral("export_dir_pick"), Runs::Task, {},
                 [&state, &dialogs](const CommandArgs &) { return pickExportDir(state, dialogs); });
    commands.add(QStringLiteral("export_write"), Runs::Task, {{kDir, ArgType::String}, name, data},
                 [&state](const CommandArgs &args) { return exportWrite(state, args); });
    commands.add(QStringLiteral("folder_show"), Runs::Task, {{kDir, ArgType::String}},
                 [&state, launch = std::move(launch)](const CommandArgs &args) { return showFolder(state, launch, args); });
}
