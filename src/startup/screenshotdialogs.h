// SPDX-License-Identifier: MIT
#pragma once

#include "hostdialogs.h"

// The dialogs of a screenshot run, which has nobody to answer them: the folder dialog
// answers the folder the command line names (or is cancelled without one), and every
// other dialog is cancelled.
class ScreenshotDialogs : public HostDialogs
{
public:
    explicit ScreenshotDialogs(QString folder);

    std::optional<QString> pickFolder(const QString &title) override;
    std::optional<QString> pickSaveFile(const QString &suggestedName) override;
    std::optional<QString> pickOpenFile(const QString &title, const QString &filter) override;

private:
    QString m_folder;
};
