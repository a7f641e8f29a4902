// SPDX-License-Identifier: MIT
#include "gaugecatalogue.h"

#include <QRegularExpression>
#include <algorithm>

namespace vgsim {

// Holds the factory tables the virtual gauge starts from: the sound-velocity catalogue, the probe
// templates and the rules for the settings. The probe and setting tables are function-local
// statics, built once on first call and returned by reference. The catalogue is built into a new
// list on each call, so a caller may edit its copy. defaultSettings and isValidSetting both walk
// settingRules, so a row added there gains a factory value and a validation rule at once.
QList<SpeedEntry> speedCatalogue()
{
    struct Row
    {
        const char *cat;
        const char *uk, *en, *ru;
        int v;
    };
    static const Row rows[] = {
        {"custom", "Власна 1", "Custom 1", "Своя 1", 5900},
        {"custom", "Власна 2", "Custom 2", "Своя 2", 6000},
        {"custom", "Власна 3", "Custom 3", "Своя 3", 4500},
        {"custom", "Власна 4", "Custom 4", "Своя 4", 2700},
        {"ferum", "Вуглецева сталь", "Carbon steel", "Углеродистая сталь", 5920},
        {"ferum", "Нержавіюча сталь", "Stainless steel", "Нержавеющая сталь", 5740},
        {"ferum", "Інструментальна сталь", "Tool steel", "Инструментальная сталь", 5870},
        {"ferum", "Чавун", "Cast iron", "Чугун", 4600},
        {"alumin", "Алюміній", "Aluminium", "Алюминий", 6320},
        {"alumin", "Дюралюміній", "Duralumin", "Дюралюминий", 6400},
        {"alumin", "Алюмінієвий сплав АМг6", "Aluminium alloy AMg6", "Алюминиевый сплав АМг6", 6250},
        {"cuprum", "Мідь", "Copper", "Медь", 4660},
        {"cuprum", "Латунь", "Brass", "Латунь", 4430},
        {"cuprum", "Бронза", "Bronze", "Бронза", 3530},
        {"titan", "Титан", "Titanium", "Титан", 6070},
        {"titan", "Титановий сплав ВТ6", "Titanium alloy VT6", "Титановый сплав ВТ6", 6100},
        {"other", "Нікель", "Nickel", "Никель", 5630},
        {"other", "Цинк", "Zinc", "Цинк", 4170},
        {"other", "Свинець", "Lead", "Свинец", 2160},
        {"other", "Скло", "Glass", "Стекло", 5640},
        {"other", "Оргскло", "Acrylic glass", "Оргстекло", 2730},
        {"other", "Поліетилен", "Polyethylene", "Полиэтилен", 2340},
        {"other", "ПВХ", "PVC", "ПВХ", 2380},
        {"other", "Вода (20 °C)", "Water (20 °C)", "Вода (20 °C)", 1480},
    };
    QList<SpeedEntry> entries;
    int id = 1;
    for (const Row &row : rows) {
        // Custom entries are 1 to 4; the materials start at 11.
        if (id == 5)
            id = 11;
        // With 24 rows, the four custom rows take ids 1 to 4 and the twenty materials take 11 to
        // 30, Water being 30. The category is read as Latin-1 and the names as UTF-8.
        entries.append({id++, QString::fromLatin1(row.cat), QString::fromUtf8(row.uk), QString::fromUtf8(row.en),
                        QString::fromUtf8(row.ru), row.v});
    }
    return entries;
}

const QList<ProbeTemplate> &probeTemplates()
{
    // Each row gives type, name, EEE support, EEE only and dead zone. Type 3 is the only EEE-only
    // probe, and type 5 is kDefaultProbeType, the fallback of probeTemplate.
    static const QList<ProbeTemplate> templates = {
        {1, QStringLiteral("П111-2.5-K12"), true, false, 150},
        {2, QStringLiteral("П111-5-K12"), true, false, 110},
        {3, QStringLiteral("П111-10-K6"), true, true, 60},
        {4, QStringLiteral("П112-2.5-12/2-A-01"), false, false, 120},
        {5, QStringLiteral("П112-5-10/2-A-01"), false, false, 85},
        {6, QStringLiteral("П112-5-6/2-A-01"), false, false, 70},
        {7, QStringLiteral("П112-10-6/2-A-01"), false, false, 50},
        {8, QStringLiteral("П112-5-4x4-БT"), false, false, 60},
        {9, QStringLiteral("П112-5-12/2-БT"), true, false, 90},
        {10, QStringLiteral("П112-5-10/2-A-05"), false, false, 85},
    };
    return templates;
}

bool hasProbeTemplate(int type)
{
    const QList<ProbeTemplate> &all = probeTemplates();
    return std::any_of(all.begin(), all.end(), [type](const ProbeTemplate &t) { return t.type == type; });
}

const ProbeTemplate &probeTemplate(int type)
{
    const QList<ProbeTemplate> &all = probeTemplates();
    const auto it = std::find_if(all.begin(), all.end(), [type](const ProbeTemplate &t) { return t.type == type; });
    if (it != all.end())
        return *it;
    // This fallback call ends only while kDefaultProbeType, 5 here, is in the table.
    return probeTemplate(kDefaultProbeType);
}

const QList<SettingRule> &settingRules()
{
    // Numeric rules carry an empty value list, which isValidSetting uses to tell them from
    // enumerations.
    const auto number = [](const char *key, int min, int max, const char *factory) {
        return SettingRule{QString::fromLatin1(key), {}, min, max, QString::fromLatin1(factory)};
    };
    // min and max stay 0 for enumerations, since isValidSetting checks the value list before the
    // range.
    const auto choice = [](const char *key, QStringList values, const char *factory) {
        return SettingRule{QString::fromLatin1(key), std::move(values), 0, 0, QString::fromLatin1(factory)};
    };
    // Factory values are strings in the same form isValidSetting accepts: brightness, for example,
    // takes 1 to 5 and starts at "3".
    static const QList<SettingRule> specs = {
        choice("lang", {QStringLiteral("uk"), QStringLiteral("en"), QStringLiteral("ru")}, "uk"),
        choice("unit", {QStringLiteral("mm"), QStringLiteral("in")}, "mm"),
        choice("disc", {QStringLiteral("2"), QStringLiteral("1")}, "2"),
        number("brightness", 1, 5, "3"),
        number("sound", 0, 1, "1"),
        number("theme", 1, 4, "1"),
        number("shutdown", 0, 10, "5"),
        number("eee", 0, 1, "0"),
        number("stats", 0, 1, "1"),
        number("searchmin", 0, 1, "0"),
        number("diff", 0, 1, "0"),
        number("diffbase", 0, 65535, "1000"),
        number("tol", 0, 1, "0"),
        number("tolmin", 0, 65535, "900"),
        number("tolmax", 0, 65535, "1100"),
        number("hidespeed", 0, 1, "0"),
        number("ascanrange", 0, 4, "1"),
        number("led", 1, 10, "5"),
        number("light", 0, 10, "0"),
        number("ble", 0, 1, "1"),
    };
    return specs;
}

QMap<QString, QString> defaultSettings(const QString &lang)
{
    QMap<QString, QString> settings;
    for (const SettingRule &rule : settingRules())
        settings.insert(rule.key, rule.factory);
    // Overwrites the lang entry the loop inserted, so the caller's language replaces the factory
    // "uk".
    settings.insert(QStringLiteral("lang"), lang);
    return settings;
}

bool isValidSetting(const QString &key, const QString &value)
{
    // Allows one to five ASCII digits and nothing else, so signs and spaces fail before toInt.
    // "007" passes as 7, while "-1" and "100000" fail.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    for (const SettingRule &rule : settingRules()) {
        if (rule.key != key)
            continue;
        // Enumerations match exact strings, so "en" is valid but "EN" is not.
        if (!rule.values.isEmpty())
            return rule.values.contains(value);
        if (!digits.match(value).hasMatch())
            return false;
        const int n = value.toInt();
        // For example, diffbase accepts 0 to 65535, so "70000" passes the digit check but fails
        // here.
        return n >= rule.min && n <= rule.max;
    }
    // A key with no rule is never valid.
    return false;
}

} // namespace vgsim
