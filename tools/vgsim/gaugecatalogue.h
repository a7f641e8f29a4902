// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What the virtual gauge knows from the factory: its materials and their sound
// velocities, its probe templates and its twenty settings.
namespace vgsim {

constexpr int kMinVelocity = 1000;
constexpr int kMaxVelocity = 19999;
constexpr int kMaxProbes = 20;
constexpr int kDefaultProbeType = 5; // used while the probe list is empty

struct SpeedEntry
{
    int id = 0;
    QString cat; // custom, ferum, alumin, cuprum, titan, other
    QString uk, en, ru;
    int v = 0;

    // The name in the gauge's language.
    QString name(const QString &lang) const { return lang == u"en" ? en : lang == u"ru" ? ru : uk; }
};

// The catalogue as it leaves the factory, custom entries first.
QList<SpeedEntry> speedCatalogue();

struct ProbeTemplate
{
    int type = 0;
    QString name;
    bool ee = false;     // supports the EEE method
    bool eeOnly = false; // works with EEE only
    int dead = 0;        // usual dead zone, hundredths of a millimetre
};

const QList<ProbeTemplate> &probeTemplates();
bool hasProbeTemplate(int type);
// The template of `type`; the default template for an unknown type.
const ProbeTemplate &probeTemplate(int type);

struct ProbeEntry
{
    int type = 0;
    int sn = 0;
    int offset = 0;
    int dead = 0;
    int level = 0; // gain, dB
};

struct SettingRule
{
    QString key;
    QStringList values; // an enumeration; empty for numbers
    int min = 0;
    int max = 1;
    QString factory;
};

// The twenty settings in their table order.
const QList<SettingRule> &settingRules();
QMap<QString, QString> defaultSettings(const QString &lang);
bool isValidSetting(const QString &key, const QString &value);

} // namespace vgsim
