// SPDX-License-Identifier: MIT
#pragma once

#include "portrecord.h"

#include <QString>
#include <optional>

// How the gauge shows itself on USB.
inline constexpr int kGaugeVendorId = 1155;   // 0x0483
inline constexpr int kGaugeProductId = 22337; // 0x5741
inline constexpr int kGaugeBaudRate = 115200;

// The model ("VG-100") from the USB manufacturer and product strings, or nothing.
std::optional<QString> gaugeModelFromUsb(const std::optional<QString> &manufacturer,
                                         const std::optional<QString> &product);
// The text when it is a gauge serial number (five digits, not 00000).
std::optional<QString> validSerialNumber(const std::optional<QString> &text);
// Recognised by its strings, or by the gauge's vendor and product ids.
bool isLikelyGauge(const PortRecord &record);
// The second text of the port's menu entry ("VG-100 · SN 01234"), or nothing.
std::optional<QString> describePort(const PortRecord &record);
