#pragma once

class FolderState;
class HostCommands;
class HostDialogs;

// file_save (one file through the save dialog), export_dir_pick (a target folder
// for this run) and export_write (a file into such a folder).
void installExportCommands(HostCommands &commands, FolderState &state, HostDialogs &dialogs);
