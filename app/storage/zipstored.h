#pragma once

#include "bytesink.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct ZipEntry
{
    QString name;
    QByteArray data;
};

// A ZIP archive of stored (uncompressed) entries, in the given order, with
// fixed times (1980-01-01 00:00:00) and UTF-8 names. No ZIP64: an archive of
// 4 GiB or more, or of more than 65535 entries, fails with AppError rather than
// coming out corrupt.
QByteArray zipStored(const QList<ZipEntry> &entries);

// Writes the same archive entry by entry into one buffer: an entry's bytes are
// appended to sink() between beginEntry() and endEntry(), so they are never copied.
class ZipBuilder
{
public:
    explicit ZipBuilder(qsizetype reserve = 0);

    void beginEntry(const QString &name);
    ByteSink &sink() { return m_out; }
    void endEntry();

    void addEntry(const QString &name, QByteArrayView data);

    // The finished archive; the builder is spent.
    QByteArray finish();

private:
    ByteSink m_out;
    QByteArray m_central;
    QByteArray m_name;
    qsizetype m_headerAt = -1;
    quint16 m_count = 0;
};
