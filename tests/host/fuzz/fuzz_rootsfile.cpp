// SPDX-License-Identifier: MIT
// Fuzz entry point of the host's roots file: the bytes as the file's content.
// Anything but a JSON array of strings gives no roots; the roots read survive
// being saved and read again by a new state unchanged, in order.
#include "folderstate.h"
#include "fuzzsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

bool isArrayOfStrings(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    const QJsonArray array = document.array();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) { return item.isString(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("folders.json"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();

    FolderState state(path);
    const QStringList roots = state.roots();
    if (!isArrayOfStrings(bytes))
        require(roots.isEmpty());
    state.changeRoots([](const QStringList &current) { return std::optional<QStringList>(current); });
    require(FolderState(path).roots() == roots);
    return 0;
}
