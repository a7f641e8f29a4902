// SPDX-License-Identifier: MIT
#include "virtualgaugeprivate.h"

using namespace vgsim;

namespace {

constexpr qint64 kMemEraseMs = 4000; // erasing the storage

} // namespace

// The twenty settings, their reset, and erasing the memory.
void VirtualGauge::Private::installSettingsRequests()
{
    addRequest("cfg_get", [this](const SimRequest &r, SimAnswer &a) {
        SimFields fields;
        // Every requested key is checked before any field is added, so one unknown key fails the
        // whole request. With no arguments, every setting is returned.
        for (const QString &key : r.args) {
            if (!settings.contains(key)) {
                a.err(kBadArgs, key);
                return;
            }
        }
        // Fields follow the order of settingRules(), not the order of the request.
        for (const SettingRule &rule : settingRules()) {
            if (r.args.isEmpty() || r.args.contains(rule.key))
                fields.append({rule.key, settings.value(rule.key)});
        }
        a.ok(fields);
    });
    addRequest("cfg_set", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args.isEmpty() || r.fields.size() != r.args.size()) {
            a.err(kBadArgs, r.args.isEmpty() ? QStringLiteral("args") : r.args.first());
            return;
        }
        // The pairs are applied to a copy, so an invalid pair leaves settings untouched.
        QMap<QString, QString> next = settings;
        for (const QString &arg : r.args) {
            // The text splits at the first '=': "a=b=c" gives key "a" and value "b=c", and text
            // without '=' gives an empty value.
            const QString key = arg.section(u'=', 0, 0);
            const QString value = arg.section(u'=', 1);
            if (!isValidSetting(key, value)) {
                a.err(kBadArgs, key);
                return;
            }
            next.insert(key, value);
        }
        // The bounds are compared after merging, so sending only tolmin=50 while the stored tolmax
        // is 30 is refused.
        if (next.value(QStringLiteral("tolmin")).toInt() > next.value(QStringLiteral("tolmax")).toInt()) {
            a.err(kBadArgs, QStringLiteral("tolmin"));
            return;
        }
        // The drive is checked only after all values have passed validation.
        if (refuseWhileDriveOn(a))
            return;
        settings = next;
        a.ok();
        sendCfg();
    });
    addRequest("reset_settings", [this](const SimRequest &, SimAnswer &a) {
        if (refuseWhileDriveOn(a))
            return;
        // The defaults depend on options.lang.
        settings = defaultSettings(options.lang);
        a.ok();
        sendCfg();
    });
    // As for the storage's own requests: an open memory screen first, then the drive.
    addRequest("mem_erase", [this](const SimRequest &, SimAnswer &a) {
        if (memoryScreen) {
            a.err(QStringLiteral("busy"), QStringLiteral("ui"));
            return;
        }
        if (refuseWhileDriveOn(a))
            return;
        storage->eraseAll();
        // kMemEraseMs is stored on the answer being written, before a.ok().
        current->delayMs = kMemEraseMs;
        a.ok();
    });
}
