// SPDX-License-Identifier: MIT
// Fuzz entry point of the settings file and the JSON values kept in it. The first
// byte picks the form of the rest: even, the settings file itself (INI); odd, the
// "vlm.settings" and "vlm.storage.cols" texts (split at the first line feed). The
// settings and the column widths read survive their own write and read
// unchanged, and the widths are at least their minimums; a text read from the
// file reads back as written when stored again.
#include "columnwidths.h"
#include "fuzzsupport.h"
#include "keyvaluestore.h"
#include "storedsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kSettingsKey = QStringLiteral("vlm.settings");
const QString kColumnsKey = QStringLiteral("vlm.storage.cols");

// A new file each time: the settings library caches files by name.
QString freshPath()
{
    static QTemporaryDir dir;
    static int serial = 0;
    return dir.filePath(QStringLiteral("settings-%1.ini").arg(++serial));
}

// The text stored under `key` in a new file, as read back from it.
std::optional<QString> storedAndRead(const QString &key, const QString &text)
{
    const QString path = freshPath();
    {
        KeyValueStore store(path);
        store.write(key, text);
    }
    const std::optional<QString> read = KeyValueStore(path).read(key);
    QFile::remove(path);
    return read;
}

void checkSettings(const QString &text)
{
    const StoredSettings settings = StoredSettings::fromJson(text);
    require(StoredSettings::fromJson(settings.toJson()) == settings);
}

void checkColumns(const QString &text)
{
    const ColumnWidths widths = ColumnWidths::fromJson(text);
    require(widths.tree >= ColumnWidths::kMinTree && widths.files >= ColumnWidths::kMinFiles);
    require(ColumnWidths::fromJson(widths.toJson()) == widths);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 1) {
        const qsizetype split = bytes.contains('\n') ? bytes.indexOf('\n') : bytes.size();
        checkSettings(QString::fromUtf8(bytes.first(split)));
        checkColumns(QString::fromUtf8(bytes.sliced(std::min(split + 1, bytes.size()))));
        return 0;
    }
    const QString path = freshPath();
    QFile file(path);
    require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const KeyValueStore store(path);
    const std::optional<QString> settings = store.read(kSettingsKey);
    const std::optional<QString> columns = store.read(kColumnsKey);
    QFile::remove(path);
    if (settings) {
        checkSettings(*settings);
        require(storedAndRead(kSettingsKey, *settings) == settings);
    }
    if (columns) {
        checkColumns(*columns);
        require(storedAndRead(kColumnsKey, *columns) == columns);
    }
    return 0;
}
