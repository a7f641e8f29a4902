// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The gauge's settings: the fixed key table, the groups they are shown in and the
// checks a change passes before it is written. Values are texts: enum values as
// listed, numbers and booleans as decimal digits, millimetres in hundredths.

struct SettingKey
{
    enum class Kind { Enum, Int, Bool };
    enum class Control { List, Slider, CheckBox, Millimetres };

    QString key;
    Kind kind;
    QStringList values; // an enum's values, in the list's order
    int min = 0;        // an int's range, both ends included
    int max = 0;
    QString labelKey;
    Control control;
    QString group;
};

struct SettingGroup
{
    enum class Page { DeviceSettings, MeasurementParameters };

    QString id;
    QString titleKey;
    QStringList keys; // in display order
    QString noteKey;  // empty when the group has no note
    Page page;
};

// The twenty keys in the table's order.
const QList<SettingKey> &settingKeys();
// The key's row; nullptr outside the table.
const SettingKey *findSettingKey(const QString &key);
// The six groups in the order shown.
const QList<SettingGroup> &settingGroups();

// An enum value must be listed; any other must be decimal digits only, then 0 or 1
// for a bool and within the range for an int. A key outside the table fails.
bool isValidSetting(const QString &key, const QString &value);
// The first changed key (in the map's order) whose value is missing or invalid;
// else "tolmin" when the settings with the changes laid over them put the lower
// limit above the upper one; else nothing.
std::optional<QString> checkSettings(const QVariantMap &changes, const QVariantMap &current);
// Nothing when setting `key` to `value` over `current` is acceptable, else the
// message to show: the limits' order message, or the invalid-value one.
std::optional<QString> validateSetting(const QString &key, const QString &value, const QVariantMap &current);
// Millimetres typed with a comma or a point as the setting's text in hundredths;
// nothing for a text that is not a finite, non-negative number.
std::optional<QString> readMillimetres(const QString &text);
