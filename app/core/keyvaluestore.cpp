// SPDX-License-Identifier: MIT
#include "keyvaluestore.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// settings.ini in the per-user config folder, the same place and name that AppIdMigration fills.
QString defaultIniPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("settings.ini"));
}

} // namespace

KeyValueStore::KeyValueStore()
    : KeyValueStore(defaultIniPath())
{
}

KeyValueStore::KeyValueStore(const QString &iniPath)
    : m_settings(iniPath, QSettings::IniFormat)
{
}

std::optional<QString> KeyValueStore::read(const QString &key) const
{
    // A file that could not be read or parsed gives nothing for every key, so callers fall back to
    // their own defaults.
    if (m_settings.status() != QSettings::NoError)
        return std::nullopt;
    const QVariant value = m_settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    // Whatever type QSettings parsed from the INI comes back converted by QVariant::toString.
    return value.toString();
}

void KeyValueStore::write(const QString &key, const QString &value)
{
    m_settings.setValue(key, value);
    m_settings.sync(); // a failure shows in status() and is deliberately ignored
}
