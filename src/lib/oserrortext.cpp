// SPDX-License-Identifier: MIT
#include "oserrortext.h"

#include <cstring>

QString osErrorText(int err)
{
    char buffer[256];
    // GNU strerror_r: thread-safe, may answer a static string instead of filling the buffer.
    const char *text = strerror_r(err, buffer, sizeof buffer);
    return QStringLiteral("%1 (os error %2)").arg(QString::fromLocal8Bit(text)).arg(err);
}
