// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class KeyValueStore;

// Where the file dialogs open: the folder last chosen for the same kind of file,
// kept in the settings (vlm.dialogDir.<kind>), else the user's documents folder;
// never the program's working folder.
class DialogFolders
{
public:
    // Without settings nothing is remembered.
    explicit DialogFolders(KeyValueStore *settings);

    // The kind of a file to save: its extension in lower case ("xlsx", "csv", "png").
    static QString kindOfSave(const QString &fileName);

    // The remembered folder while it still exists, else the documents folder.
    QString startFor(const QString &kind) const;
    void remember(const QString &kind, const QString &folder);

private:
    KeyValueStore *m_settings;
};
