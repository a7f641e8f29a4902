// SPDX-License-Identifier: MIT
#pragma once

#include "localization.h"

#include <optional>

// Opens the system's Bluetooth layer once at start. Answers the reason when no
// adapter or Bluetooth stack is usable; the program then runs without Bluetooth.
std::optional<LocalizedText> startBluetooth();
