// SPDX-License-Identifier: MIT
#include "settingkeys.h"

#include "localization.h"
#include "tolerance.h"

#include <algorithm>

namespace {

const QString tolMin = QStringLiteral("tolmin");
const QString tolMax = QStringLiteral("tolmax");

SettingKey enumKey(const char *key, QStringList values, const char *group)
{
    const QString name = QLatin1String(key);
    // An enum row always uses a list control, with label key "cfg." plus its name; its min and max
    // stay 0 because values decide validity.
    return {name, SettingKey::Kind::Enum, std::move(values), 0, 0,
            QStringLiteral("cfg.") + name, SettingKey::Control::List, QLatin1String(group)};
}

SettingKey intKey(const char *key, int min, int max, SettingKey::Control control, const char *group)
{
    const QString name = QLatin1String(key);
    // For example, intKey("theme", 1, 4, List, "screen") gives label key "cfg.theme" and accepts 1
    // to 4 inclusive.
    return {name, SettingKey::Kind::Int, {}, min, max, QStringLiteral("cfg.") + name, control, QLatin1String(group)};
}

SettingKey boolKey(const char *key, const char *group)
{
    const QString name = QLatin1String(key);
    // The 0..1 range lets isValidSetting treat a bool like an int, so only "0" and "1" pass.
    return {name, SettingKey::Kind::Bool, {}, 0, 1,
            QStringLiteral("cfg.") + name, SettingKey::Control::CheckBox, QLatin1String(group)};
}

SettingGroup group(const char *id, QStringList keys, bool note, SettingGroup::Page page)
{
    const QString title = QStringLiteral("cfg.group.") + QLatin1String(id);
    // The note key is the title key plus "Note", e.g. "screen" gives "cfg.group.screenNote";
    // without a note it is empty.
    return {QLatin1String(id), title, std::move(keys), note ? title + QStringLiteral("Note") : QString(), page};
}

bool isDecimalDigits(const QString &value)
{
    // An empty text, a sign, a space or a decimal point fails here, so texts such as "+5" or " 3"
    // are rejected before any number conversion.
    return !value.isEmpty()
        && std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A setting's text as a number; nothing when it does not read as one.
std::optional<qlonglong> number(const QVariant &value)
{
    bool ok = false;
    // The text is converted to a 64-bit number, so "65536" still parses and is then rejected by
    // the range check, while a digit string too long for qlonglong fails to parse.
    const qlonglong n = value.toString().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// Both limits present and the lower one above the upper one.
bool limitsCrossed(const QVariantMap &settings)
{
    const auto min = number(settings.value(tolMin));
    const auto max = number(settings.value(tolMax));
    // A missing or unreadable limit never counts as crossed; tolmin "500" with tolmax "300" does.
    return min && max && *min > *max;
}

} // namespace

const QList<SettingKey> &settingKeys()
{
    using C = SettingKey::Control;
    // The table is built once, on the first call, and findSettingKey hands out pointers into it
    // that stay valid after that.
    static const QList<SettingKey> keys{
        enumKey("lang", {QStringLiteral("uk"), QStringLiteral("en"), QStringLiteral("ru")}, "screen"),
        enumKey("unit", {QStringLiteral("mm"), QStringLiteral("in")}, "screen"),
        enumKey("disc", {QStringLiteral("2"), QStringLiteral("1")}, "screen"),
        intKey("brightness", 1, 5, C::Slider, "screen"),
        boolKey("sound", "screen"),
        intKey("theme", 1, 4, C::List, "screen"),
        intKey("shutdown", 0, 10, C::List, "screen"),
        boolKey("eee", "measure"),
        boolKey("stats", "measure"),
        boolKey("searchmin", "measure"),
        boolKey("diff", "tol"),
        intKey("diffbase", 0, 65535, C::Millimetres, "tol"),
        boolKey("tol", "tol"),
        intKey("tolmin", 0, 65535, C::Millimetres, "tol"),
        intKey("tolmax", 0, 65535, C::Millimetres, "tol"),
        boolKey("hidespeed", "display"),
        intKey("ascanrange", 0, 4, C::List, "display"),
        intKey("led", 1, 10, C::Slider, "periph"),
        intKey("light", 0, 10, C::Slider, "periph"),
        boolKey("ble", "ble"),
    };
    return keys;
}

const SettingKey *findSettingKey(const QString &key)
{
    const QList<SettingKey> &keys = settingKeys();
    const auto it = std::find_if(keys.begin(), keys.end(), [&](const SettingKey &row) { return row.key == key; });
    return it == keys.end() ? nullptr : &*it;
}

const QList<SettingGroup> &settingGroups()
{
    using P = SettingGroup::Page;
    // Group lists are written space-separated in display order, which differs from the key table's
    // order.
    const auto keys = [](const char *list) { return QString::fromLatin1(list).split(u' '); };
    static const QList<SettingGroup> groups{
        group("screen", keys("lang theme brightness sound shutdown unit disc"), true, P::DeviceSettings),
        group("display", keys("hidespeed ascanrange"), false, P::DeviceSettings),
        group("periph", keys("led light"), true, P::DeviceSettings),
        group("ble", keys("ble"), true, P::DeviceSettings),
        group("measure", keys("eee searchmin stats"), false, P::MeasurementParameters),
        group("tol", keys("tol tolmin tolmax diff diffbase"), false, P::MeasurementParameters),
    };
    return groups;
}

bool isValidSetting(const QString &key, const QString &value)
{
    const SettingKey *row = findSettingKey(key);
    if (!row)
        return false;
    if (row->kind == SettingKey::Kind::Enum)
        return row->values.contains(value);
    if (!isDecimalDigits(value))
        return false;
    // After the digit check the conversion can still fail on overflow, which makes the value
    // invalid.
    const auto n = number(value);
    return n && *n >= row->min && *n <= row->max;
}

std::optional<QString> checkSettings(const QVariantMap &changes, const QVariantMap &current)
{
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A missing (invalid) value fails as well. QVariantMap iterates in sorted key order, so
        // "first" here means alphabetically first.
        if (!it->isValid() || !isValidSetting(it.key(), it->toString()))
            return it.key();
    }
    QVariantMap settings = current;
    // insert() lets each change override the current value of the same key.
    settings.insert(changes);
    if (limitsCrossed(settings))
        return tolMin;
    return std::nullopt;
}

std::optional<QString> validateSetting(const QString &key, const QString &value, const QVariantMap &current)
{
    const auto reported = checkSettings({{key, value}}, current);
    if (!reported)
        return std::nullopt;
    // A "tolmin" report for a value that is itself valid can only mean crossed limits. For
    // example, setting tolmax to "300" over tolmin "500" shows the order message, while tolmin
    // "abc" shows the value message.
    const bool order = *reported == tolMin && isValidSetting(key, value);
    return translate(order ? QStringLiteral("cfg.err.tolOrder") : QStringLiteral("cfg.err.value"));
}

std::optional<QString> readMillimetres(const QString &text)
{
    const auto raw = Tolerance::parseLimit(text);
    // The parsed limit is written back as plain decimal digits, the form isValidSetting expects.
    return raw ? std::optional(QString::number(*raw)) : std::nullopt;
}
