// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// What the protocol v2 requests answer, one small record per request or row kind.

// A row of `prj_list`.
struct ProjectRow
{
    QString name;
    int metr = 0; // points files
    int a = 0;    // A-scans
    int b = 0;    // B-scans
    bool current = false;
    friend bool operator==(const ProjectRow &, const ProjectRow &) = default;
};

// A row of `metr_list`.
struct MetrFileRow
{
    QString name;
    qint64 size = 0;
    std::optional<QString> mtime; // date-time text; absent when the gauge's clock was unset
    int records = 0;
    bool active = false;
    friend bool operator==(const MetrFileRow &, const MetrFileRow &) = default;
};

// A row of `scan_list`.
struct ScanFileRow
{
    QString name;
    qint64 size = 0;
    std::optional<QString> mtime;
    friend bool operator==(const ScanFileRow &, const ScanFileRow &) = default;
};

// The answer of `prj_select`.
struct PrjSelection
{
    QString name;
    QString metr;
    friend bool operator==(const PrjSelection &, const PrjSelection &) = default;
};

// The answer of `metr_select`.
struct MetrSelection
{
    QString project;
    QString metr;
    friend bool operator==(const MetrSelection &, const MetrSelection &) = default;
};

// A row of `speed_list`.
struct SpeedRow
{
    QString id;
    QString cat = QStringLiteral("other");
    QString name;
    int v = 0; // m/s
    bool current = false;
    friend bool operator==(const SpeedRow &, const SpeedRow &) = default;
};

// The answer of `speed_get`, `speed_set` and `speed_select`.
struct SpeedValue
{
    int v = 0;                 // m/s
    std::optional<QString> id; // absent for a velocity not from the list
    friend bool operator==(const SpeedValue &, const SpeedValue &) = default;
};

// A row of `probe_templates`.
struct ProbeTemplateRow
{
    int type = 0;
    QString name;
    bool ee = false; // the probe type supports EEE mode
    friend bool operator==(const ProbeTemplateRow &, const ProbeTemplateRow &) = default;
};

// A row of `probe_list`; offset, dead and level are the gauge's and passed on as sent.
struct ProbeRow
{
    int idx = 0;
    int type = 0;
    QString name;
    QString sn;
    QString offset;
    QString dead;
    QString level;
    bool current = false;
    friend bool operator==(const ProbeRow &, const ProbeRow &) = default;
};

// The answer of `probe_select`.
struct ProbeSelection
{
    int idx = 0;
    int type = 0;
    QString sn;
    friend bool operator==(const ProbeSelection &, const ProbeSelection &) = default;
};

// A `sel` event: the current project and the active points file.
struct SelectEvent
{
    QString project;
    QString metr;
    friend bool operator==(const SelectEvent &, const SelectEvent &) = default;
};

// A `store` event: something in the gauge's storage changed.
struct StoreEvent
{
    QString op = QStringLiteral("add");
    QString kind = QStringLiteral("metr");
    QString project;
    QString name;
    friend bool operator==(const StoreEvent &, const StoreEvent &) = default;
};
