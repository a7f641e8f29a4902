// SPDX-License-Identifier: MIT
#include "savefiles.h"

#include "hostcommands.h"
#include "hosterror.h"
#include "localization.h"

// Sends the suggested name and the bytes to the host's "file_save" command. A null reply means the
// dialog was cancelled and gives nothing; any other reply is read as the saved path. A failing
// command is not caught here and leaves through the awaited invoke.
QCoro::Task<std::optional<QString>> saveBytes(HostCommands &commands, QString suggestedName, QByteArray bytes)
{
    const QVariantMap args{{QStringLiteral("name"), suggestedName}, {QStringLiteral("data"), bytes}};
    const QVariant saved = co_await commands.invoke(QStringLiteral("file_save"), args);
    if (saved.isNull())
        co_return std::nullopt;
    co_return saved.toString();
}

QCoro::Task<> showFolder(HostCommands &commands, QString folder)
{
    const QVariantMap args{{QStringLiteral("dir"), folder}};
    // Only a HostError is turned into an AppError that names the folder and the host's reason; any
    // other exception passes through unchanged.
    try {
        co_await commands.invoke(QStringLiteral("folder_show"), args);
    } catch (const HostError &failure) {
        // The desktop's opener may be missing or refuse: say which folder it was.
        throw AppError(translate(QStringLiteral("storage.showFolderFailed"),
                                 {{QStringLiteral("folder"), folder}, {QStringLiteral("reason"), failure.message()}}));
    }
}

ExportFolder::ExportFolder(HostCommands &commands, QString path)
    : m_commands(&commands)
    , m_path(std::move(path))
{
}

// Each write sends the kept folder path with the name and bytes, so no dialog is shown again per
// file.
QCoro::Task<> ExportFolder::write(QString name, QByteArray bytes)
{
    const QVariantMap args{{QStringLiteral("dir"), m_path}, {QStringLiteral("name"), name}, {QStringLiteral("data"), bytes}};
    co_await m_commands->invoke(QStringLiteral("export_write"), args);
}

QCoro::Task<std::optional<ExportFolder>> pickExportFolder(HostCommands &commands)
{
    // A null reply means the user cancelled. Otherwise the path is wrapped together with
    // `commands`, which the folder keeps as a pointer, so it must outlive the returned
    // ExportFolder.
    const QVariant picked = co_await commands.invoke(QStringLiteral("export_dir_pick"), {});
    if (picked.isNull())
        co_return std::nullopt;
    co_return ExportFolder(commands, picked.toString());
}
