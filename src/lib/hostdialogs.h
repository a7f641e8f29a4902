// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

// The native dialogs that host commands open. Called from a worker thread;
// each call blocks until the dialog closes and answers nothing when cancelled.
class HostDialogs
{
public:
    virtual ~HostDialogs() = default;

    virtual std::optional<QString> pickFolder(const QString &title) = 0;
    virtual std::optional<QString> pickSaveFile(const QString &suggestedName) = 0;
    // An existing file to read; `filter` is a name filter such as "Images (*.png)".
    virtual std::optional<QString> pickOpenFile(const QString &title, const QString &filter) = 0;
};
