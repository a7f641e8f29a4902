// SPDX-License-Identifier: MIT
#pragma once

// Reads an archive back with an independent reader (Python's zipfile), for tests
// of the ZIP and XLSX writers: the entries in archive order with their bytes,
// and a fault when an entry is not as the writer makes every one (deflated,
// UTF-8 name, 1980-01-01 00:00:00, local headers in directory order, checksums).
#include "python.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

struct ZipPart
{
    QString name;
    QByteArray data;
};

struct ZipRead
{
    QList<ZipPart> entries;
    QString fault; // empty when every entry was as expected

    QByteArray part(const QString &name) const
    {
        for (const ZipPart &e : entries)
            if (e.name == name)
                return e.data;
        return {};
    }
};

inline const char *kReadZipScript = R"(
import base64, json, sys, zipfile
wanted = set(sys.argv[2:])
with zipfile.ZipFile(sys.argv[1]) as z:
    infos = z.infolist()
    faults = []
    bad = z.testzip()
    if bad:
        faults.append("checksum of " + bad)
    if [i.header_offset for i in infos] != sorted(i.header_offset for i in infos):
        faults.append("local headers out of order")
    for i in infos:
        if i.compress_type != zipfile.ZIP_DEFLATED or not i.flag_bits & 0x800 or i.date_time != (1980, 1, 1, 0, 0, 0):
            faults.append("header of " + i.filename)
    print(json.dumps({"fault": "; ".join(faults), "entries": [
        {"name": i.filename, "data": base64.b64encode(z.read(i) if not wanted or i.filename in wanted else b"").decode()}
        for i in infos]}))
)";

// `only`: the entries whose bytes are wanted (all when empty); the others come with names alone.
inline ZipRead readZip(const QByteArray &zip, const QStringList &only = {})
{
    ZipRead result;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.zip"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(zip) != zip.size()) {
        result.fault = QStringLiteral("cannot write %1").arg(path);
        return result;
    }
    file.close();
    const QJsonObject read =
        QJsonDocument::fromJson(runPython(QStringList{QStringLiteral("-c"), QString::fromUtf8(kReadZipScript), path} + only))
            .object();
    if (!read.contains(QStringLiteral("entries"))) {
        result.fault = QStringLiteral("not read");
        return result;
    }
    result.fault = read[QStringLiteral("fault")].toString();
    for (const QJsonValue &e : read[QStringLiteral("entries")].toArray())
        result.entries.append({e[QStringLiteral("name")].toString(),
                               QByteArray::fromBase64(e[QStringLiteral("data")].toString().toLatin1())});
    return result;
}
