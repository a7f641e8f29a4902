// SPDX-License-Identifier: MIT
#include "virtualgaugeprivate.h"

using namespace vgsim;

// Builds the field list for the info answer from the options, the firmware versions, the storage
// and the settings; the battery level and its voltage are worked out afresh on every call from the
// clock.
SimFields VirtualGauge::Private::infoFields() const
{
    // The battery starts at 78 at batteryRef and gains one point every 120000 ms of clock time,
    // capped at 100. For example, 240000 ms later it reads 80, and after 22 steps it stays at 100.
    const int battery = int(std::min<qint64>(100, 78 + (clock.now() - batteryRef) / 120000));
    // The voltage follows the level linearly, 3600 + 6 per point: 78 gives 4068 and 100 gives
    // 4200.
    SimFields fields = {
        {QStringLiteral("device"), options.model},
        {QStringLiteral("sn"), options.serialId},
        {QStringLiteral("fw"), appVersion},
        {QStringLiteral("hw"), options.hwVersion},
        {QStringLiteral("boot"), bootVersion},
        {QStringLiteral("cli"), QStringLiteral("2.1")},
        {QStringLiteral("proto"), QStringLiteral("2")},
        {QStringLiteral("caps"), QStringLiteral("prj,metr,scan,speed,probe,cfg,periph")},
        {QStringLiteral("maxchunk"), QString::number(options.maxChunk)},
        {QStringLiteral("fs_total"), QString::number(storage->totalBytes())},
        {QStringLiteral("fs_free"), QString::number(storage->freeBytes())},
        {QStringLiteral("msc"), msc ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("bat"), QString::number(battery)},
        {QStringLiteral("bat_mv"), QString::number(3600 + battery * 6)},
        {QStringLiteral("lang"), settings.value(QStringLiteral("lang"))},
    };
    return fields;
}

// Builds the periph answer. Fields come in this order: conn, the optional acc_name, then chg,
// chg_lim and chg_lost.
SimFields VirtualGauge::Private::periphFields() const
{
    // 22 steps of 120000 ms is the same point where infoFields' battery reaches 100 (78 + 22), so
    // the charger reports done just as the battery reads full.
    const bool full = clock.now() - batteryRef >= 22 * 120000;
    // A charger state set through setCharger overrides the state derived from the clock.
    const QString state = !chargerState.isEmpty() ? chargerState : full ? QStringLiteral("done") : QStringLiteral("charging");
    // An empty accessory is reported as "none".
    SimFields fields = {{QStringLiteral("conn"), accessory.isEmpty() ? QStringLiteral("none") : accessory}};
    // acc_name appears only when a name was given, so a plain connection has no such field.
    if (!accessoryName.isEmpty())
        fields.append({QStringLiteral("acc_name"), accessoryName});
    fields.append({QStringLiteral("chg"), state});
    fields.append({QStringLiteral("chg_lim"), chargerLimit});
    fields.append({QStringLiteral("chg_lost"), QString::number(chargerLost)});
    return fields;
}

// Identity, link and clock, the USB drive and live mode.
void VirtualGauge::Private::installDeviceRequests()
{
    addRequest("info", [this](const SimRequest &, SimAnswer &a) { a.ok(infoFields()); });
    addRequest("periph", [this](const SimRequest &, SimAnswer &a) { a.ok(periphFields()); });
    // "proto 1" answers, then stops the stream, clears live and goes back to the command line.
    // "proto 2" only acknowledges and leaves the mode as it is. Any other argument list, including
    // none or extra arguments, is an error.
    addRequest("proto", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args == QStringList{QStringLiteral("1")}) {
            a.ok({{QStringLiteral("proto"), QStringLiteral("1")}});
            stopStream();
            live = false;
            mode = Mode::CommandLine;
        } else if (r.args == QStringList{QStringLiteral("2")}) {
            a.ok({{QStringLiteral("proto"), QStringLiteral("2")}});
        } else {
            a.err(kBadArgs, QStringLiteral("proto"));
        }
    });
    // The restart is handed to current->after instead of being run inside the handler, so the ok
    // answer is built before restart() runs.
    addRequest("reboot", [this](const SimRequest &, SimAnswer &a) {
        a.ok();
        current->after = [this] { restart(); };
    });
    // With no argument, this only reports the gauge time. With one argument, it sets the time.
    // More arguments are refused.
    addRequest("datetime", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args.size() > 1) {
            a.err(kBadArgs, QStringLiteral("time"));
            return;
        }
        if (r.args.size() == 1) {
            // Both checks are needed. The pattern demands the exact seconds-precision form with no
            // zone or fraction, which the ISO parser alone would accept. The parser then rejects
            // well-formed text that is not a real time.
            static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$"));
            const QDateTime time = QDateTime::fromString(r.args.first(), Qt::ISODate);
            if (!pattern.match(r.args.first()).hasMatch() || !time.isValid()) {
                a.err(kBadArgs, QStringLiteral("time"));
                return;
            }
            // The new time is stored as a base plus the clock reading at that moment, and
            // gaugeTime() is computed from this pair.
            timeBase = time;
            timeRef = clock.now();
        }
        a.ok({{QStringLiteral("time"), gaugeTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))}});
    });
    // "on" or "off" switches the USB drive flag, no argument just queries it, and anything else is
    // an error naming the first argument. "on" followed by more words is also refused.
    addRequest("msc", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args == QStringList{QStringLiteral("on")})
            msc = true;
        else if (r.args == QStringList{QStringLiteral("off")})
            msc = false;
        else if (!r.args.isEmpty()) {
            a.err(kBadArgs, r.args.first());
            return;
        }
        a.ok({{QStringLiteral("msc"), msc ? QStringLiteral("1") : QStringLiteral("0")}});
    });
    // While a memory screen is open, "live on" is refused as busy. Otherwise it answers with
    // params(). It starts the stream only if live mode was off, so a repeated "on" does not
    // restart it.
    addRequest("live", [this](const SimRequest &r, SimAnswer &a) {
        if (r.args == QStringList{QStringLiteral("on")}) {
            if (memoryScreen) {
                a.err(QStringLiteral("busy"), QStringLiteral("ui"));
                return;
            }
            a.ok(params());
            if (!live) {
                live = true;
                startStream();
            }
        } else if (r.args == QStringList{QStringLiteral("off")}) {
            a.ok();
            live = false;
            stopStream();
        } else {
            // value(0) yields an empty string when no argument was given, so the error still has a
            // detail field.
            a.err(kBadArgs, r.args.value(0));
        }
    });
}
