// SPDX-License-Identifier: MIT
#pragma once

class FolderState;
class HostCommands;
class HostDialogs;

// folder_pick, folder_roots and folder_forget, which keep the list of picked
// folders, and folder_list, folder_read, folder_write, folder_mkdir,
// folder_rename and folder_remove, which work only inside those folders.
void installFolderCommands(HostCommands &commands, FolderState &state, HostDialogs &dialogs);
