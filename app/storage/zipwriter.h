// SPDX-License-Identifier: MIT
#pragma once

#include "bytesink.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// Where an archive's bytes go as they are made, in order; throws to stop the writing.
using ZipOutput = std::function<void(QByteArrayView bytes)>;

// A ZIP archive of deflated entries, written entry by entry, with fixed times
// (1980-01-01 00:00:00) and UTF-8 names. An entry's bytes are appended to sink()
// between beginEntry() and endEntry() and compressed as they come, so an entry is
// never held whole. With an output the archive is handed over as it is made and
// only its directory stays in memory; an entry's checksum and sizes therefore
// follow its data (a data descriptor) rather than fill its header. No ZIP64: an
// entry or archive of 4 GiB or more, or more than 65535 entries, fails with
// AppError rather than coming out corrupt.
class ZipWriter
{
public:
    // Without an output the archive is kept, for finish() to answer.
    explicit ZipWriter(ZipOutput output = {});
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    void beginEntry(const QString &name);
    ByteSink &sink() { return m_pending; }
    // Compresses what sink() holds once it is a chunk's worth; writers call it between pieces.
    void compressIfFull()
    {
        if (m_pending.size() >= kChunk)
            compress(false);
    }
    void endEntry();

    void addEntry(const QString &name, QByteArrayView data);

    // Ends the archive with its directory; the writer is spent. Answers the archive,
    // or nothing when it went to the output.
    QByteArray finish();

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc;
        quint32 compressed;
        quint32 size;
        quint64 offset;
    };
    struct Stream;
    static constexpr qsizetype kChunk = 64 * 1024;

    void compress(bool last);
    // Where the next byte goes in the archive.
    quint64 position() const { return m_handedOver + quint64(m_out.size()); }
    // Hands what is made to the output, if there is one and `least` bytes are waiting.
    void handOver(qsizetype least);

    ZipOutput m_output;
    quint64 m_handedOver = 0;
    ByteSink m_out;
    ByteSink m_pending;
    std::unique_ptr<Stream> m_stream;
    QList<Entry> m_entries;
};
