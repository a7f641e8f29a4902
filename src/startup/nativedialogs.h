#pragma once

#include "hostdialogs.h"

// The desktop's file dialogs. Commands call them from worker threads; each dialog
// runs on the GUI thread while the calling worker waits for its answer.
class NativeDialogs : public HostDialogs
{
public:
    std::optional<QString> pickFolder(const QString &title) override;
    std::optional<QString> pickSaveFile(const QString &suggestedName) override;
};
