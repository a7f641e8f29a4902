// SPDX-License-Identifier: MIT
#include "zipwriter.h"

#include "apperror.h"
#include "crc32.h"

#include <new>
#include <zlib.h>

namespace {

constexpr quint16 kVersion = 20;
constexpr quint16 kDataDescriptor = 0x0008; // checksum and sizes follow the data
constexpr quint16 kFlags = kDataDescriptor | 0x0800; // and names in UTF-8
constexpr quint16 kDeflated = 8;
constexpr quint16 kDosDate = 33; // 1980-01-01
constexpr qsizetype kLocalHeaderSize = 30;
constexpr qsizetype kDescriptorSize = 16;
constexpr qsizetype kCentralHeaderSize = 46;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kMaxEntries = 0xFFFF;
constexpr quint64 kMax32 = 0xFFFFFFFFull;  // and sizes and offsets in 32 bits

// zlib's level 4 with its default memory: on worksheet XML within a tenth of
// level 6's size at a third of its time.
constexpr int kLevel = 4;
constexpr int kMemLevel = 8;
// A negative window size makes zlib write raw deflate data with no zlib header or trailer, which
// is the form a ZIP entry holds. 15 is the largest window.
constexpr int kRawDeflate = -15;

char *put16(char *p, quint16 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
    return p + 2;
}

char *put32(char *p, quint32 v)
{
    p = put16(p, quint16(v & 0xFFFF));
    return put16(p, quint16(v >> 16));
}

AppError tooLarge()
{
    return AppError(QStringLiteral("zip: archive too large"));
}

} // namespace

// Holds one deflate stream and one running checksum, both reused for every entry. They are
// declared here so that zlib's types stay inside this file.
struct ZipWriter::Stream
{
    z_stream z{};
    Crc32 crc;

    Stream()
    {
        // Any failure to set up the stream is reported as std::bad_alloc.
        if (deflateInit2(&z, kLevel, Z_DEFLATED, kRawDeflate, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Stream() { deflateEnd(&z); }
};

ZipWriter::ZipWriter(ZipOutput output)
    : m_output(std::move(output))
    , m_stream(std::make_unique<Stream>())
{
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::beginEntry(const QString &name)
{
    // The check comes before the entry is recorded, so at most 65535 entries are written and the
    // count always fits the end record's 16 bits.
    if (m_entries.size() >= kMaxEntries) // the end record counts entries in 16 bits
        throw AppError(QStringLiteral("zip: too many entries"));
    const QByteArray utf8 = name.toUtf8();
    // The entry's offset is taken before its header goes in. Its checksum and sizes stay zero
    // until endEntry fills them.
    m_entries.append(Entry{utf8, 0, 0, 0, position()});
    // deflateReset also sets total_in and total_out back to zero, which is why endEntry can read
    // them as this entry's sizes.
    deflateReset(&m_stream->z);
    m_stream->crc = Crc32();
    char *p = m_out.room(kLocalHeaderSize + utf8.size());
    p = put32(p, 0x04034B50);
    p = put16(p, kVersion);
    p = put16(p, kFlags);
    p = put16(p, kDeflated);
    p = put16(p, 0); // 00:00:00
    p = put16(p, kDosDate);
    p = put32(p, 0); // checksum and sizes: in the data descriptor
    p = put32(p, 0);
    p = put32(p, 0);
    p = put16(p, quint16(utf8.size()));
    p = put16(p, 0);
    std::memcpy(p, utf8.constData(), size_t(utf8.size()));
    m_out.commit(p + utf8.size());
}

void ZipWriter::handOver(qsizetype least)
{
    // With least set to 0, whatever is left gets handed over. With kChunk, the bytes wait until at
    // least 64 KiB are ready, so the output receives a few large pieces.
    if (!m_output || m_out.size() < least || m_out.size() == 0)
        return;
    m_output(QByteArrayView(m_out.at(0), m_out.size()));
    m_handedOver += quint64(m_out.size());
    m_out.clear();
}

void ZipWriter::compress(bool last)
{
    z_stream &z = m_stream->z;
    // The checksum covers the uncompressed bytes and is taken before zlib consumes them.
    m_stream->crc.update(QByteArrayView(m_pending.at(0), m_pending.size()));
    z.next_in = reinterpret_cast<Bytef *>(m_pending.at(0));
    z.avail_in = uInt(m_pending.size());
    // zlib takes all the input while it has room for output; at the end, until the stream is closed.
    do {
        char *p = m_out.room(kChunk);
        z.next_out = reinterpret_cast<Bytef *>(p);
        z.avail_out = uInt(kChunk);
        deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        // Only what zlib actually wrote is committed: the chunk size minus the room zlib left
        // unused.
        m_out.commit(p + (kChunk - qsizetype(z.avail_out)));
    } while (z.avail_out == 0);
    m_pending.clear();
    // Handing over only after a whole chunk has gathered keeps calls to the output few, and keeps
    // m_out below about two chunks between calls.
    handOver(kChunk);
}

void ZipWriter::endEntry()
{
    compress(true);
    // These are per-entry totals, because beginEntry reset the stream.
    const quint64 size = m_stream->z.total_in;
    const quint64 compressed = m_stream->z.total_out;
    // The compressed size needs no check of its own. position() already counts the compressed
    // data, so if the position fits in 32 bits, so does the entry.
    if (size > kMax32 || position() > kMax32)
        throw tooLarge();
    Entry &entry = m_entries.last();
    entry.crc = m_stream->crc.value();
    entry.compressed = quint32(compressed);
    entry.size = quint32(size);
    char *p = m_out.room(kDescriptorSize);
    p = put32(p, 0x08074B50);
    // The data descriptor is 16 bytes: its signature, the checksum, the compressed size and the
    // plain size, in the order the header's flag announces.
    m_out.commit(put32(put32(put32(p, entry.crc), entry.compressed), entry.size));
}

void ZipWriter::addEntry(const QString &name, QByteArrayView data)
{
    beginEntry(name);
    m_pending.append(std::string_view(data.data(), size_t(data.size())));
    endEntry();
}

QByteArray ZipWriter::finish()
{
    // The directory's size follows from the names alone, so the whole directory and the end record
    // can be given a single room() call.
    qsizetype directorySize = 0;
    for (const Entry &entry : std::as_const(m_entries))
        directorySize += kCentralHeaderSize + entry.name.size();
    const quint64 directoryAt = position();
    // The end record stores the directory's offset and size in 32 bits, so the archive must end
    // below 4 GiB.
    if (directoryAt + quint64(directorySize + kEndRecordSize) > kMax32)
        throw tooLarge();
    char *p = m_out.room(directorySize + kEndRecordSize);
    for (const Entry &entry : std::as_const(m_entries)) {
        p = put32(p, 0x02014B50);
        p = put16(p, kVersion); // made by
        p = put16(p, kVersion); // needed
        p = put16(p, kFlags);
        p = put16(p, kDeflated);
        p = put16(p, 0);
        p = put16(p, kDosDate);
        p = put32(p, entry.crc);
        p = put32(p, entry.compressed);
        p = put32(p, entry.size);
        p = put16(p, quint16(entry.name.size()));
        p = put16(p, 0); // extra
        p = put16(p, 0); // comment
        p = put16(p, 0); // disk
        p = put16(p, 0); // internal attributes
        p = put32(p, 0); // external attributes
        // This offset is below 4 GiB because endEntry already checked the position that came after
        // it.
        p = put32(p, quint32(entry.offset));
        std::memcpy(p, entry.name.constData(), size_t(entry.name.size()));
        p += entry.name.size();
    }
    const auto count = quint16(m_entries.size());
    p = put32(p, 0x06054B50);
    p = put16(p, 0); // this disk
    p = put16(p, 0); // disk of the directory
    p = put16(p, count);
    p = put16(p, count);
    p = put32(p, quint32(directorySize));
    p = put32(p, quint32(directoryAt));
    p = put16(p, 0); // comment
    m_out.commit(p);
    m_entries.clear();
    // Sends the directory and any data still waiting. With an output, m_out is empty afterwards
    // and take() answers an empty array.
    handOver(0);
    return m_out.take();
}
