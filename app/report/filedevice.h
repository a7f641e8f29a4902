// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>

class WholeFileWriter;

// A write-only device over a begun WholeFileWriter, so that what is written to it goes
// straight to the temporary file. The first failure is kept and fails every later write.
class FileDevice : public QIODevice
{
public:
    explicit FileDevice(WholeFileWriter &file);

    // The errno of the first failed write; 0 while all went well.
    int failure() const { return m_failure; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    WholeFileWriter &m_file;
    int m_failure = 0;
};
