#pragma once

#include "bytesink.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>

// A ZIP archive of deflated entries, built in memory entry by entry, with fixed
// times (1980-01-01 00:00:00) and UTF-8 names. An entry's bytes are appended to
// sink() between beginEntry() and endEntry() and compressed as they come, so an
// entry is never held whole. No ZIP64: an entry or archive of 4 GiB or more, or
// more than 65535 entries, fails with AppError rather than coming out corrupt.
class ZipWriter
{
public:
    ZipWriter();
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
    // Puts the finished entries of `front` before this archive's, moving this
    // archive's bytes in place rather than copying them; `front` is spent.
    void prepend(ZipWriter &&front);

    // The finished archive; the writer is spent.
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
    void addCount(qsizetype entries);

    ByteSink m_out;
    ByteSink m_pending;
    std::unique_ptr<Stream> m_stream;
    QList<Entry> m_entries;
};
