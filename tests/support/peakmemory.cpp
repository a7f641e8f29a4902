// SPDX-License-Identifier: MIT
#include "peakmemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace {

// A "VmRSS"-style line of /proc/self/status, in bytes.
qint64 statusValue(const QByteArray &name)
{
    // Where the status file cannot be opened, every field reads as 0, and the growth then comes
    // out as 0 too.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps a longer field name that begins the same way from matching. The first
        // word after it is in kB, so "VmHWM:   2048 kB" gives 2097152 bytes.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

qint64 peakMemoryGrowth(const std::function<void()> &run)
{
#ifdef __SANITIZE_ADDRESS__
    run();
    return 0;
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs")); // "5" resets the peak to the current size
    if (clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        clear.write("5");
    // The resident size is read after the peak was reset and before `run`, so the difference is
    // the rise that `run` itself caused.
    const qint64 before = statusValue("VmRSS");
    run();
    return statusValue("VmHWM") - before;
}
