// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// One firmware version the server offers.
struct FirmwareVersion
{
    QString version;  // dot-separated decimal numbers
    QUrl url;         // absolute, resolved against the manifest's address
    qint64 size = 0;  // bytes, above 0
    QString sha256;   // 64 lower-case hex digits
    QString date;     // as listed; may be empty
    QString minBoot;  // lowest bootloader that installs it; may be empty
    QStringList hw;   // board revisions it is meant for; empty for any
    QMap<QString, QString> notes; // language code to text

    QJsonObject toJson() const;
    friend bool operator==(const FirmwareVersion &, const FirmwareVersion &) = default;
};

// The server's version list for one model, highest version first.
struct FirmwareManifest
{
    QString device;
    QList<FirmwareVersion> versions;
    QUrl source; // where the list was read

    QJsonObject toJson() const;
    friend bool operator==(const FirmwareManifest &, const FirmwareManifest &) = default;
};

// Whether a version suits the gauge; both true when the gauge does not tell.
struct FirmwareCompat
{
    bool bootOk = true;
    bool hwOk = true;
};

// -1, 0 or 1. Both are split at dots; each part is read as the decimal number it
// starts with (0 when it starts otherwise) and missing parts count as 0.
int compareVersions(const QString &a, const QString &b);

// The model's list under `base`: base + "/" when missing + the model as one path
// segment + "/manifest.json". Throws FwServerError not_configured for an empty base.
QUrl manifestUrl(const QUrl &base, const QString &model);

// The checked list of untrusted `json` read from `source`: entries that break a rule
// are skipped. Throws FwServerError bad_manifest (wrong shape, no acceptable version)
// or wrong_device (another model, as detail).
FirmwareManifest parseManifest(const QJsonValue &json, const QString &model, const QUrl &source);
// parseManifest over a body that is first read as JSON (bad_manifest when it is not).
FirmwareManifest parseManifestBody(const QByteArray &body, const QString &model, const QUrl &source);

FirmwareCompat checkCompat(const FirmwareVersion &version, const std::optional<QString> &bootVersion,
                           const std::optional<QString> &hwVersion);

// The manifest's highest version when it is above `installed`; only that one counts.
std::optional<FirmwareVersion> newerVersion(const std::optional<FirmwareManifest> &manifest,
                                            const std::optional<QString> &installed);

// The note in `language`, else the Ukrainian, else the English, else the first one.
std::optional<QString> notesText(const FirmwareVersion &version, const QString &language);

// The model the server is asked about: the gauge's when it reads "VG-<digits>", else VG-100.
QString firmwareModel(const std::optional<QString> &reported);
