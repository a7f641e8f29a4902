// SPDX-License-Identifier: MIT
#include "filedevice.h"

#include "wholefilewriter.h"

namespace {

constexpr qsizetype kPiece = 64 * 1024;

} // namespace

FileDevice::FileDevice(WholeFileWriter &file)
    : m_file(file)
{
    m_buffer.reserve(kPiece);
    open(QIODevice::WriteOnly);
}

int FileDevice::flush()
{
    if (m_failure == 0 && !m_buffer.isEmpty())
        m_failure = m_file.append(m_buffer);
    m_buffer.clear();
    return m_failure;
}

qint64 FileDevice::readData(char *, qint64)
{
    return -1;
}

qint64 FileDevice::writeData(const char *data, qint64 size)
{
    m_buffer.append(data, size);
    if (m_buffer.size() >= kPiece)
        flush();
    return m_failure == 0 ? size : -1;
}
