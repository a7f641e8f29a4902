// SPDX-License-Identifier: MIT
#include "screenshotdialogs.h"

ScreenshotDialogs::ScreenshotDialogs(QString folder)
    : m_folder(std::move(folder))
{
}

std::optional<QString> ScreenshotDialogs::pickFolder(const QString &)
{
    // An empty folder means the command line named none, so the dialog counts as cancelled.
    return m_folder.isEmpty() ? std::nullopt : std::optional(m_folder);
}

std::optional<QString> ScreenshotDialogs::pickSaveFile(const QString &)
{
    // Saving and opening files always read as cancelled.
    return std::nullopt;
}

std::optional<QString> ScreenshotDialogs::pickOpenFile(const QString &, const QString &)
{
    return std::nullopt;
}
