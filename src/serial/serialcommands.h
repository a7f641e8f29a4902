// SPDX-License-Identifier: MIT
#pragma once

class HostCommands;
class SerialState;

// serial_list, serial_open, serial_write and serial_close, all run at once on the
// calling thread over `state`.
void installSerialCommands(HostCommands &commands, SerialState &state);
