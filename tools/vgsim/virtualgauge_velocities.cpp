// SPDX-License-Identifier: MIT
#include "virtualgaugeprivate.h"

using namespace vgsim;

SimFields VirtualGauge::Private::speedFields() const
{
    // v is always present, and id is added only while the velocity came from a catalogue entry.
    SimFields fields = {{QStringLiteral("v"), QString::number(speedV)}};
    if (speedId)
        fields.append({QStringLiteral("id"), QString::number(*speedId)});
    return fields;
}

SpeedEntry *VirtualGauge::Private::findSpeed(const QString &id)
{
    // The id must be a whole number up to 99999. Any other text matches nothing and gives nullptr.
    // The returned pointer points into speeds.
    const auto n = wholeNumber(id, 99999);
    for (SpeedEntry &e : speeds) {
        if (n && e.id == *n)
            return &e;
    }
    return nullptr;
}

// The velocity catalogue and the velocity in use.
void VirtualGauge::Private::installVelocityRequests()
{
    addRequest("speed_list", [this](const SimRequest &, SimAnswer &a) {
        // Names are given in the language held by the lang setting.
        const QString lang = settings.value(QStringLiteral("lang"));
        for (const SpeedEntry &e : std::as_const(speeds)) {
            a.row({{QStringLiteral("id"), QString::number(e.id)},
                   {QStringLiteral("cat"), e.cat},
                   {QStringLiteral("name"), e.name(lang)},
                   {QStringLiteral("v"), QString::number(e.v)},
                   {QStringLiteral("current"), speedId == e.id ? QStringLiteral("1") : QStringLiteral("0")}});
        }
        a.ok();
    });
    addRequest("speed_get", [this](const SimRequest &, SimAnswer &a) { a.ok(speedFields()); });
    addRequest("speed_set", [this](const SimRequest &r, SimAnswer &a) {
        // The value must lie between kMinVelocity and kMaxVelocity, inclusive.
        const auto v = wholeNumber(r.args.value(0), 99999);
        if (r.args.size() != 1 || !v || *v < kMinVelocity || *v > kMaxVelocity) {
            a.err(kBadArgs, QStringLiteral("v"));
            return;
        }
        speedV = int(*v);
        // A free value is tied to no entry, so the answer carries only v.
        speedId.reset();
        a.ok(speedFields());
        sendCfg();
    });
    addRequest("speed_select", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args.size() != 1) {
            a.err(kBadArgs, QStringLiteral("id"));
            return;
        }
        const SpeedEntry *e = findSpeed(r.args.first());
        if (!e) {
            a.err(kNotFound, r.args.first());
            return;
        }
        // Selecting copies the entry's value and id, so speedFields() then reports both.
        speedV = e->v;
        speedId = e->id;
        a.ok(speedFields());
        sendCfg();
    });
    addRequest("speed_custom_set", [this](const SimRequest &r, SimAnswer &a) {
        // The checks run in this order: argument count, entry found, custom category, value range,
        // drive.
        if (r.args.size() != 2) {
            a.err(kBadArgs, QStringLiteral("args"));
            return;
        }
        SpeedEntry *e = findSpeed(r.args.first());
        if (!e) {
            a.err(kNotFound, r.args.first());
            return;
        }
        // Entries of any category other than "custom" are refused as readonly.
        if (e->cat != u"custom") {
            a.err(QStringLiteral("denied"), QStringLiteral("readonly"));
            return;
        }
        const auto v = wholeNumber(r.args.at(1), 99999);
        if (!v || *v < kMinVelocity || *v > kMaxVelocity) {
            a.err(kBadArgs, QStringLiteral("v"));
            return;
        }
        if (refuseWhileDriveOn(a))
            return;
        // The entry is changed in place through the pointer returned by findSpeed.
        e->v = int(*v);
        // The velocity in use is a copy: it stays, but is no longer that entry's value.
        if (speedId == e->id)
            speedId.reset();
        a.ok();
    });
}
