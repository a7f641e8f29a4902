// SPDX-License-Identifier: MIT
#pragma once

class AndroidPlugins;
class HostCommands;

// ble_access, open_system_settings and android_files with their desktop answers.
void installAndroidCommands(HostCommands &commands, AndroidPlugins &plugins);
