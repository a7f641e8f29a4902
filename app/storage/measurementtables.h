// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

class Localization;

// The measurement mode a raw mode number stands for.
enum class ModeKind { Se, Eee, Unknown };

// 0 is SE, 1 and 3 are EEE, anything else (or no number) is unknown.
inline ModeKind modeKind(int raw)
{
    return raw == 0 ? ModeKind::Se : (raw == 1 || raw == 3) ? ModeKind::Eee : ModeKind::Unknown;
}

inline ModeKind modeKind(std::optional<int> raw)
{
    return raw ? modeKind(*raw) : ModeKind::Unknown;
}
// "se", "eee", "unknown".
QString modeKindKey(ModeKind kind);
// "SE", "EEE", "method 7", or "?" without a number; in the interface language, or in
// that of `localization` (a report's own language).
QString modeText(std::optional<int> raw);
QString modeText(std::optional<int> raw, const Localization &localization);

// The name of a probe type id from the fixed table; nothing for other ids.
std::optional<QString> probeTypeName(int id);
// The name (or "unknown probe"), the id, and why a stored id may name the wrong probe.
QString probeNote(int id);

// Level on the A-scan's dB scale at which a stored threshold is drawn: max(0, 60 - threshold).
int thresholdLevel(int threshold);
