// SPDX-License-Identifier: MIT
#pragma once

#include "deviceidentity.h"
#include "liveevent.h"

#include <QString>
#include <optional>

// What the command-line protocol (v1) sends on its own: readings and banners.

// "nc" or "c <raw>" (raw clamped to int's range); nothing for any other line.
std::optional<LiveEvent> parseV1Reading(const QString &line);
// The application or bootloader banner as a partial identity (mode and the
// version it names); nothing for any other line.
std::optional<DeviceIdentity> parseV1Banner(const QString &line);
