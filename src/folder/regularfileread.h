// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// A whole file read from a path the user named. Only a regular file is read, and
// only up to kMaxSize, so that a FIFO or a device can neither block the reader
// nor feed it without end, and an odd large file cannot exhaust memory.
struct RegularFileRead
{
    // Well above the largest measurement file a gauge writes.
    static constexpr qint64 kMaxSize = qint64(512) << 20;

    enum class Status { Read, Failed, NotRegular, TooLarge };

    Status status = Status::Read;
    // The errno of the failure: the system's own for Failed, EISDIR or ENOTSUP for
    // NotRegular, EFBIG for TooLarge; 0 when read.
    int error = 0;
    qint64 size = 0; // the file's size when it was opened
    QByteArray bytes;

    static RegularFileRead read(const QByteArray &nativePath);
};
