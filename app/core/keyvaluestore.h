// SPDX-License-Identifier: MIT
#pragma once

#include <QSettings>
#include <QString>
#include <optional>

// The application half's persistent settings: string keys ("vlm.*") to string values,
// kept in an INI file. Never throws: a failed read gives nothing, a failed write is skipped.
class KeyValueStore
{
public:
    // The per-user store of the program (INI under the application's config folder).
    KeyValueStore();
    explicit KeyValueStore(const QString &iniPath);

    std::optional<QString> read(const QString &key) const;
    void write(const QString &key, const QString &value);

private:
    mutable QSettings m_settings;
};
