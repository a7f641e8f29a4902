// SPDX-License-Identifier: MIT
#pragma once

#include "deviceidentity.h"
#include "deviceinfo.h"
#include "devicecandidate.h"
#include "firmwaremanifest.h"
#include "liveevent.h"
#include "runningstats.h"
#include "storagesource.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

struct AScan;
struct ParseWarning;
struct BScan;

// How velmora-cli prints what it learned: aligned text for people, JSON with the
// data model's field names for programs.
class CliOutput
{
public:
    explicit CliOutput(bool json)
        : m_json(json)
    {
    }

    void ports(const QList<DeviceCandidate> &candidates) const;
    void device(const DeviceIdentity &identity, const std::optional<DeviceInfo> &info) const;
    // A line per event; the caller flushes it, each reading being shown as it arrives.
    void live(const LiveEvent &event) const;
    // The end of live on standard error: the statistics in millimetres and, with
    // --record, the workbook written.
    void liveSummary(const std::optional<StatsSnapshot> &stats, const QString &recordFile, qint64 recordSize) const;
    // Prints as it reads: the file is never held parsed.
    void points(QByteArrayView bytes) const;
    void ascan(const AScan &scan) const;
    void bscan(const BScan &scan) const;
    void projects(const QList<ProjectEntry> &projects) const;
    // Files of one section, or of several when each is marked with its kind.
    void files(const QList<std::pair<QString, FileEntry>> &files, bool showKind) const;
    // One record: JSON, else a "name  value" line per field.
    void record(const QJsonObject &object) const;
    // The gauge's velocity list, its entries as the parameters' store gives them.
    void speeds(const QVariantList &speeds) const;
    // The gauge's probes and the templates they are added from.
    void probes(const QVariantList &probes, const QVariantList &templates) const;
    // The gauge's settings, in the key table's order.
    void settings(const QVariantMap &settings) const;
    // The outcome of a change: `object` as JSON, else `text`, its lines as they are.
    void result(const QJsonObject &object, const QString &text) const;
    // The server's versions of a model, newest first; with a gauge also the one it
    // runs, the newer ones and whether each suits it.
    void firmwareVersions(const FirmwareManifest &manifest, const std::optional<DeviceIdentity> &gauge) const;
    // Why `version` may not suit the gauge, a sentence each; empty when it does.
    static QString compatWarnings(const FirmwareVersion &version, const std::optional<DeviceIdentity> &gauge);
    // A question on standard error, the answer to be typed on the same line.
    static void prompt(const QString &text);
    // A file's parse warnings on standard error, a line each, shown safely.
    static void warnings(const QList<ParseWarning> &warnings);
    // A progress line on standard error, rewritten in place; only on a terminal.
    static void progress(const QString &text, bool last);

    static QJsonObject identityJson(const DeviceIdentity &identity);
    static QJsonObject infoJson(const DeviceInfo &info);
    static QJsonObject liveJson(const LiveEvent &event);
    // A velocity entry or the velocity in use, its id the number the gauge gives.
    static QJsonObject speedJson(const QVariantMap &speed);
    // A gadget (or a list of them, or a plain value) with its property names.
    static QJsonValue variantJson(const QVariant &value);

private:
    bool m_json;
};
