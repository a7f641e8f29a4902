// SPDX-License-Identifier: MIT
#pragma once

#include "openlink.h"

class FolderState;
class HostCommands;
class HostDialogs;

// file_save (one file through the save dialog; answers its path), file_save_path
// (the save dialog alone, for a file the caller writes; answers its path), file_pick (one
// file to read, through the open dialog), export_dir_pick (a target folder for
// this run), export_write (a file into such a folder) and folder_show (a folder
// saved or exported into, opened with `launch`).
void installExportCommands(HostCommands &commands, FolderState &state, HostDialogs &dialogs, UrlLauncher launch);
