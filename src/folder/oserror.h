// SPDX-License-Identifier: MIT
#pragma once

#include "oserrortext.h"

// Operating-system failures as the folder and export commands report them.

// Throws HostError "not_found: <text>" for the not-found kinds (ENOENT, ENOTDIR)
// and "io: <text>" for everything else.
[[noreturn]] void throwOsError(int err);

// throwOsError(err) unless err is 0.
void throwIfOsError(int err);
