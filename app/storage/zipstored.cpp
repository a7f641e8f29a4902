/*
 * Builds a ZIP archive of uncompressed entries in one growing buffer. beginEntry writes a local
 * header whose checksum and sizes are still blank, the caller appends the entry's bytes, and
 * endEntry fills in that header and adds the matching central directory record to a separate
 * buffer. finish appends that directory and the end record and hands the buffer back. Calls must
 * alternate beginEntry and endEntry, because a single saved header offset and name describe the
 * open entry. zipStored sizes the buffer from its entries and then runs addEntry on each one.
 */
#include "zipstored.h"

#include "apperror.h"
#include "crc32.h"

namespace {

constexpr quint16 kVersion = 20;
constexpr quint16 kUtf8Names = 0x0800;
constexpr quint16 kDosDate = 33; // 1980-01-01
constexpr qsizetype kLocalHeaderSize = 30;
constexpr quint16 kMaxEntries = 0xFFFF;       // the end record counts entries in 16 bits
constexpr quint64 kMaxArchive = 0xFFFFFFFFull; // and offsets in 32 bits

// Writes the value little-endian, as every ZIP field is: 0x1234 becomes the bytes 0x34, 0x12. The
// returned pointer points past the field, so writes can be chained.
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

void append16(QByteArray &out, quint16 v)
{
    char b[2];
    put16(b, v);
    out.append(b, 2);
}

void append32(QByteArray &out, quint32 v)
{
    char b[4];
    put32(b, v);
    out.append(b, 4);
}

} // namespace

ZipBuilder::ZipBuilder(qsizetype reserve)
    : m_out(reserve)
{
}

void ZipBuilder::beginEntry(const QString &name)
{
    m_name = name.toUtf8();
    // Kept as an offset rather than a pointer, so endEntry can find the header again after the
    // entry's data has been appended behind it.
    m_headerAt = m_out.size();
    // The header's checksum and sizes are filled in by endEntry().
    char *p = m_out.room(kLocalHeaderSize + m_name.size());
    p = put32(p, 0x04034B50);
    p = put16(p, kVersion);
    p = put16(p, kUtf8Names);
    p = put16(p, 0); // stored
    p = put16(p, 0); // 00:00:00
    p = put16(p, kDosDate);
    p = put32(p, 0);
    p = put32(p, 0);
    p = put32(p, 0);
    p = put16(p, quint16(m_name.size()));
    p = put16(p, 0);
    std::memcpy(p, m_name.constData(), size_t(m_name.size()));
    m_out.commit(p + m_name.size());
}

void ZipBuilder::endEntry()
{
    // For example, a header at 0 with the 5-byte name "a.xml" puts the data at 35, and 135 bytes
    // in the buffer make the size 100. Since nothing is compressed, the same value is used for
    // both sizes.
    const qsizetype dataAt = m_headerAt + kLocalHeaderSize + m_name.size();
    const auto size = quint32(m_out.size() - dataAt);
    const quint32 crc = Crc32::of(QByteArrayView(m_out.at(dataAt), size));
    char *header = m_out.at(m_headerAt);
    // Offset 14 of the local header holds the checksum, followed by the compressed size and then
    // the plain size.
    put32(put32(put32(header + 14, crc), size), size);

    append32(m_central, 0x02014B50);
    append16(m_central, kVersion); // made by
    append16(m_central, kVersion); // needed
    append16(m_central, kUtf8Names);
    append16(m_central, 0);
    append16(m_central, 0);
    append16(m_central, kDosDate);
    append32(m_central, crc);
    append32(m_central, size);
    append32(m_central, size);
    append16(m_central, quint16(m_name.size()));
    append16(m_central, 0); // extra
    append16(m_central, 0); // comment
    append16(m_central, 0); // disk
    append16(m_central, 0); // internal attributes
    append32(m_central, 0); // external attributes
    // The local header's offset is what lets a reader go from the directory to the entry's data.
    append32(m_central, quint32(m_headerAt));
    m_central.append(m_name);
    if (m_count == kMaxEntries)
        throw AppError(QStringLiteral("zip: too many entries"));
    ++m_count;
    m_headerAt = -1;
}

void ZipBuilder::addEntry(const QString &name, QByteArrayView data)
{
    beginEntry(name);
    m_out.append(std::string_view(data.data(), size_t(data.size())));
    endEntry();
}

QByteArray ZipBuilder::finish()
{
    // Without ZIP64 every offset and size must fit in 32 bits.
    if (quint64(m_out.size()) + quint64(m_central.size()) + 22 > kMaxArchive)
        throw AppError(QStringLiteral("zip: archive too large"));
    // Taken before the directory is appended, because the directory begins exactly where the
    // entries end.
    const auto directoryAt = quint32(m_out.size());
    m_out.append(std::string_view(m_central.constData(), size_t(m_central.size())));
    char *p = m_out.room(22);
    p = put32(p, 0x06054B50);
    p = put16(p, 0); // this disk
    p = put16(p, 0); // disk of the directory
    p = put16(p, m_count);
    p = put16(p, m_count);
    p = put32(p, quint32(m_central.size()));
    p = put32(p, directoryAt);
    p = put16(p, 0); // comment
    m_out.commit(p);
    m_central.clear();
    return m_out.take();
}

QByteArray zipStored(const QList<ZipEntry> &entries)
{
    qsizetype total = 22;
    for (const ZipEntry &e : entries)
        total += 2 * (kLocalHeaderSize + 16 + e.name.size() * 3) + e.data.size();
    ZipBuilder zip(total);
    for (const ZipEntry &e : entries)
        zip.addEntry(e.name, e.data);
    return zip.finish();
}
