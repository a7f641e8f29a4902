// SPDX-License-Identifier: MIT
#include "filedevice.h"

#include "wholefilewriter.h"

// Opens itself write-only at once, so QPdfWriter can write to it without an open step.
FileDevice::FileDevice(WholeFileWriter &file)
    : m_file(file)
{
    open(QIODevice::WriteOnly);
}

qint64 FileDevice::readData(char *, qint64)
{
    return -1;
}

// After the first failure the file is not touched again and each write answers -1.
qint64 FileDevice::writeData(const char *data, qint64 size)
{
    if (m_failure == 0)
        m_failure = m_file.append(QByteArrayView(data, size));
    return m_failure == 0 ? size : -1;
}
