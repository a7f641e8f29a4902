// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// An operating-system error as host commands report it: the system's
// description of `err` followed by " (os error <err>)".
QString osErrorText(int err);
