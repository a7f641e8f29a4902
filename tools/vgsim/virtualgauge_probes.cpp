// SPDX-License-Identifier: MIT
#include "virtualgaugeprivate.h"

using namespace vgsim;

// Gives the probe index named by the request's only argument. Any other argument count, a
// non-numeric or negative text, or a value at or past probes.size() gives nullopt. For example,
// with three probes "2" gives 2, while "3", "-1" and "" give nothing.
std::optional<int> VirtualGauge::Private::probeIndex(const SimRequest &r) const
{
    const auto n = wholeNumber(r.args.value(0), 99999);
    if (r.args.size() != 1 || !n || *n >= probes.size())
        return std::nullopt;
    return int(*n);
}

// Probe templates and the probe list.
void VirtualGauge::Private::installProbeRequests()
{
    // The templates come from probeTemplates() alone, so the list does not depend on which probes
    // are installed. ee is sent as "1" or "0".
    addRequest("probe_templates", [](const SimRequest &, SimAnswer &a) {
        for (const ProbeTemplate &t : probeTemplates()) {
            a.row({{QStringLiteral("type"), QString::number(t.type)},
                   {QStringLiteral("name"), t.name},
                   {QStringLiteral("ee"), t.ee ? QStringLiteral("1") : QStringLiteral("0")}});
        }
        a.ok();
    });
    addRequest("probe_list", [this](const SimRequest &, SimAnswer &a) {
        // Each row's idx is the position in probes, which is the argument that probe_select and
        // probe_delete take.
        for (qsizetype i = 0; i < probes.size(); ++i) {
            const ProbeEntry &p = probes[i];
            a.row({{QStringLiteral("idx"), QString::number(i)},
                   {QStringLiteral("type"), QString::number(p.type)},
                   {QStringLiteral("name"), probeTemplate(p.type).name},
                   {QStringLiteral("sn"), QString::number(p.sn)},
                   {QStringLiteral("offset"), QString::number(p.offset)},
                   {QStringLiteral("dead"), QString::number(p.dead)},
                   {QStringLiteral("level"), QString::number(p.level)},
                   {QStringLiteral("current"), i == currentProbe ? QStringLiteral("1") : QStringLiteral("0")}});
        }
        a.ok();
    });
    addRequest("probe_select", [this](const SimRequest &r, SimAnswer &a) {
        const std::optional<int> idx = probeIndex(r);
        if (!idx) {
            a.err(kNotFound, r.args.value(0));
            return;
        }
        // The selection is stored before the answer, and sendCfg runs only after a.ok().
        currentProbe = *idx;
        a.ok({{QStringLiteral("idx"), QString::number(*idx)},
              {QStringLiteral("type"), QString::number(probes[*idx].type)},
              {QStringLiteral("sn"), QString::number(probes[*idx].sn)}});
        sendCfg();
    });
    addRequest("probe_add", [this](const SimRequest &r, SimAnswer &a) {
        // The checks run in this order: argument count, known type, serial number, drive,
        // capacity. A malformed request is therefore reported as such even while the drive is on.
        if (r.args.size() != 2) {
            a.err(kBadArgs, QStringLiteral("args"));
            return;
        }
        const auto type = wholeNumber(r.args.at(0), 99999);
        if (!type || !hasProbeTemplate(int(*type))) {
            a.err(kNotFound, r.args.at(0));
            return;
        }
        const auto sn = wholeNumber(r.args.at(1), 99999);
        if (!sn) {
            a.err(kBadArgs, QStringLiteral("sn"));
            return;
        }
        if (refuseWhileDriveOn(a))
            return;
        if (probes.size() >= kMaxProbes) {
            a.err(QStringLiteral("denied"), QStringLiteral("full"));
            return;
        }
        const ProbeTemplate &t = probeTemplate(int(*type));
        // The entry takes the template's type and dead value and the given serial number, with the
        // fixed values 0 and 40.
        probes.append(ProbeEntry{t.type, int(*sn), 0, t.dead, 40});
        // Only the first probe added to an empty selection becomes current, and only then is
        // sendCfg called. Adding to a list that already has a current probe leaves the selection
        // alone.
        const bool first = currentProbe < 0;
        if (first)
            currentProbe = int(probes.size() - 1);
        a.ok({{QStringLiteral("idx"), QString::number(probes.size() - 1)}});
        if (first)
            sendCfg();
    });
    addRequest("probe_delete", [this](const SimRequest &r, SimAnswer &a) {
        const std::optional<int> idx = probeIndex(r);
        if (!idx) {
            a.err(kNotFound, r.args.value(0));
            return;
        }
        if (refuseWhileDriveOn(a))
            return;
        // The params() snapshot lets sendCfg run only when deleting actually changed them.
        const SimFields before = params();
        probes.removeAt(*idx);
        // Indices after the removed one shift down by one. With current 3, deleting 1 makes
        // current 2, which is the same probe. Deleting the current probe falls back to index 0, or
        // to -1 when none remain.
        if (currentProbe == *idx)
            currentProbe = probes.isEmpty() ? -1 : 0;
        else if (currentProbe > *idx)
            --currentProbe;
        // current is an empty string once no probe is left.
        a.ok({{QStringLiteral("current"), currentProbe >= 0 ? QString::number(currentProbe) : QString()}});
        if (params() != before)
            sendCfg();
    });
}
