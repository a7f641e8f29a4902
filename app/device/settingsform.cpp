// SPDX-License-Identifier: MIT
#include "settingsform.h"

#include "format.h"
#include "localization.h"
#include "settingkeys.h"

#include <algorithm>

namespace {

const QString kLight = QStringLiteral("light");
// Shown by sliderText for a value the key does not accept.
const QString kDash = QStringLiteral("\u2014");

// The A-scan depth ranges in mm, by index.
constexpr int kAScanRanges[] = {10, 30, 100, 300, 500};

QVariantMap option(const QString &value, const QString &text)
{
    // Each option is a {value, text} map for a QML list.
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

// The option text of an int list's value.
QString intOptionText(const QString &key, int n)
{
    if (key == QLatin1String("theme"))
        return translate(QStringLiteral("cfg.theme.n"), {{QStringLiteral("n"), n}});
    if (key == QLatin1String("shutdown"))
        return n == 0 ? translate(QStringLiteral("cfg.shutdown.never"))
                      : translate(QStringLiteral("cfg.shutdown.min"), {{QStringLiteral("n"), n}});
    // Among the int list keys only ascanrange reaches this line; its 0..4 range indexes
    // kAScanRanges, e.g. 2 gives "100 mm".
    return QString::number(kAScanRanges[n]) + u' ' + translate(QStringLiteral("unit.mm"));
}

// The option text of an enum's value; the language names are never translated.
QString enumOptionText(const QString &key, const QString &value)
{
    // The disc values are shown as format samples, so "2" reads "0.00".
    static const QVariantMap fixed{{QStringLiteral("lang.uk"), QStringLiteral("Українська")},
                                   {QStringLiteral("lang.en"), QStringLiteral("English")},
                                   {QStringLiteral("lang.ru"), QStringLiteral("Русский")},
                                   {QStringLiteral("disc.2"), QStringLiteral("0.00")},
                                   {QStringLiteral("disc.1"), QStringLiteral("0.0")}};
    const QString id = key + u'.' + value;
    // Any other value uses a key such as "cfg.unit.mm".
    return fixed.contains(id) ? fixed.value(id).toString() : translate(QStringLiteral("cfg.") + id);
}

} // namespace

SettingsForm::SettingsForm(QObject *parent)
    : QObject(parent)
{
}

QVariantMap SettingsForm::group(const QString &id) const
{
    const QList<SettingGroup> &groups = settingGroups();
    const auto it = std::find_if(groups.begin(), groups.end(), [&](const SettingGroup &g) { return g.id == id; });
    // An unknown id gives an empty map.
    if (it == groups.end())
        return {};
    return {{QStringLiteral("title"), translate(it->titleKey)},
            {QStringLiteral("note"), it->noteKey.isEmpty() ? QString() : translate(it->noteKey)},
            {QStringLiteral("keys"), it->keys}};
}

QString SettingsForm::label(const QString &key) const
{
    const SettingKey *row = findSettingKey(key);
    return row ? translate(row->labelKey) : QString();
}

QString SettingsForm::control(const QString &key) const
{
    const SettingKey *row = findSettingKey(key);
    if (!row)
        return {};
    switch (row->control) {
    case SettingKey::Control::List:
        return QStringLiteral("list");
    case SettingKey::Control::Slider:
        return QStringLiteral("slider");
    case SettingKey::Control::CheckBox:
        return QStringLiteral("check");
    case SettingKey::Control::Millimetres:
        return QStringLiteral("mm");
    }
    return {};
}

QVariantList SettingsForm::options(const QString &key) const
{
    const SettingKey *row = findSettingKey(key);
    // Only list controls have options; sliders and millimetre fields use minimum() and maximum().
    if (!row || row->control != SettingKey::Control::List)
        return {};
    QVariantList list;
    if (row->kind == SettingKey::Kind::Enum) {
        for (const QString &value : row->values)
            list.append(option(value, enumOptionText(key, value)));
    } else {
        // An int list offers every value in its inclusive range, e.g. shutdown 0..10 gives eleven
        // options.
        for (int n = row->min; n <= row->max; ++n)
            list.append(option(QString::number(n), intOptionText(key, n)));
    }
    return list;
}

int SettingsForm::minimum(const QString &key) const
{
    const SettingKey *row = findSettingKey(key);
    return row ? row->min : 0;
}

int SettingsForm::maximum(const QString &key) const
{
    const SettingKey *row = findSettingKey(key);
    return row ? row->max : 0;
}

QString SettingsForm::sliderText(const QString &key, const QVariant &value) const
{
    // Unknown keys and out-of-range or non-digit values all show the dash.
    if (!isValidSetting(key, value.toString()))
        return kDash;
    // Light at 0 reads as "off" instead of a number.
    if (key == kLight && value.toString() == QLatin1String("0"))
        return translate(QStringLiteral("cfg.light.off"));
    return value.toString();
}

QString SettingsForm::millimetresText(const QVariant &value) const
{
    bool ok = false;
    // The value holds hundredths, e.g. "125" gives formatFixed(1.25, 2); a text that is not an
    // integer gives an empty string.
    const int hundredths = value.toString().toInt(&ok);
    return ok ? formatFixed(hundredths / 100.0, 2) : QString();
}

QString SettingsForm::millimetresValue(const QString &text) const
{
    // An unreadable text gives an empty string.
    return readMillimetres(text).value_or(QString());
}

QString SettingsForm::editMessage(const QString &key, const QString &text, const QVariantMap &cfg) const
{
    // A blank field shows no message while it is being edited.
    if (text.trimmed().isEmpty())
        return {};
    const auto value = readMillimetres(text);
    // A text that does not parse as millimetres fails here, before any range or order check.
    if (!value)
        return translate(QStringLiteral("cfg.err.value"));
    // The parsed hundredths are checked against the other current settings, so a tolmin above
    // tolmax gives the order message.
    return validateSetting(key, *value, cfg).value_or(QString());
}
