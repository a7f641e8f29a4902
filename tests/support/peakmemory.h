#pragma once

#include <QtGlobal>
#include <functional>

// Bytes by which the process's peak resident memory rose while `run` ran: the
// peak is started afresh first, so earlier work does not hide the rise.
qint64 peakMemoryGrowth(const std::function<void()> &run);
