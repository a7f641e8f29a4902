// SPDX-License-Identifier: MIT
#pragma once

#include "androidplugins.h"
#include "folderstate.h"
#include "hostcommands.h"
#include "openlink.h"
#include "serialstate.h"

class HostDialogs;

// What the host needs from its surroundings: real ones in the program, scripted in tests.
struct HostServices
{
    HostDialogs *dialogs;
    UrlLauncher launchUrl;
    QString rootsFilePath; // folders.json in the per-user application data folder
};

// The native host: its three states, created in order, and the command table over them.
class Host
{
public:
    explicit Host(HostServices services);

    HostCommands &commands() { return m_commands; }

    // <per-user application data folder>/folders.json
    static QString defaultRootsFilePath();

private:
    SerialState m_serial;
    FolderState m_folders;
    AndroidPlugins m_android;
    HostCommands m_commands; // declared last: its workers stop before the states go
};
