// SPDX-License-Identifier: MIT
#pragma once

#include "dialogfolders.h"
#include "hostdialogs.h"

// The desktop's file dialogs. Commands call them from worker threads; each dialog
// runs on the GUI thread while the calling worker waits for its answer. They open
// where the user last chose the same kind of file, else in the documents folder.
class NativeDialogs : public HostDialogs
{
public:
    explicit NativeDialogs(KeyValueStore *settings);

    std::optional<QString> pickFolder(const QString &title) override;
    std::optional<QString> pickSaveFile(const QString &suggestedName) override;
    std::optional<QString> pickOpenFile(const QString &title, const QString &filter) override;

private:
    // Used on the GUI thread only, like the settings it keeps the folders in.
    DialogFolders m_folders;
};
