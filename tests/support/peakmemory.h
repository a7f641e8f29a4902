// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>
#include <functional>

// Bytes by which the process's peak resident memory rose while `run` ran: the
// peak is started afresh first, so earlier work does not hide the rise.
// Under AddressSanitizer, whose shadow memory and quarantine a peak would measure
// instead of the code, it runs `run` and answers 0: the normal build's suite
// checks the bounds.
qint64 peakMemoryGrowth(const std::function<void()> &run);
