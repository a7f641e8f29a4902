// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QIODevice>

class WholeFileWriter;

// A write-only device over a begun WholeFileWriter, so that what is written to it goes
// to the temporary file in pieces of 64 KiB (the PDF writer writes many small ones).
// The first failure is kept and fails every later write.
class FileDevice : public QIODevice
{
public:
    explicit FileDevice(WholeFileWriter &file);

    // Writes what is buffered; answers the errno of the first failed write, 0 while all went well.
    int flush();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    WholeFileWriter &m_file;
    QByteArray m_buffer;
    int m_failure = 0;
};
