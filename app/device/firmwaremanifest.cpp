// SPDX-License-Identifier: MIT
#include "firmwaremanifest.h"

#include "fwservererror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Largest size a JSON number holds exactly.
constexpr double kMaxExactSize = 9007199254740992.0;

// The decimal digits `part` starts with, without leading zeros.
QStringView leadingNumber(QStringView part)
{
    // Stops at the first character that is not a digit, so "12rc1" gives "12".
    qsizetype end = 0;
    while (end < part.size() && part[end] >= u'0' && part[end] <= u'9')
        ++end;
    qsizetype start = 0;
    // Skips leading zeros but never past the digits: "007" gives "7", and "000" gives an empty
    // view, which compares equal to a missing part.
    while (start < end && part[start] == u'0')
        ++start;
    return part.mid(start, end - start);
}

int compareNumbers(QStringView a, QStringView b)
{
    // Without leading zeros, a longer run of digits is the larger number, so "10" beats "9" with
    // no integer conversion and no overflow on long parts.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // At equal length, character order is numeric order for decimal digits.
    const int order = a.compare(b);
    return (order > 0) - (order < 0);
}

QString stringField(const QJsonObject &object, const QString &name)
{
    // A missing or non-string field reads as empty, which the version and digest patterns then
    // reject.
    return object.value(name).toString();
}

// Non-string items are dropped, and a value that is not an array gives an empty list.
QStringList stringsOf(const QJsonValue &value)
{
    QStringList strings;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isString())
            strings.append(item.toString());
    }
    return strings;
}

QMap<QString, QString> notesOf(const QJsonValue &value)
{
    QMap<QString, QString> notes;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isString())
            notes.insert(it.key(), it->toString());
    }
    return notes;
}

std::optional<qint64> sizeOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double size = value.toDouble();
    // Rejects zero, negatives, fractions such as 2.5, and sizes beyond what a double holds
    // exactly, so the conversion to qint64 is exact.
    if (!(size > 0) || size > kMaxExactSize || std::floor(size) != size)
        return std::nullopt;
    return qint64(size);
}

// The entry as a version, or nothing when it breaks a rule.
std::optional<FirmwareVersion> parseVersion(const QJsonValue &value, const QUrl &source)
{
    // Static, so each pattern is compiled once for all calls.
    static const QRegularExpression versionPattern(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    static const QRegularExpression digestPattern(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QJsonObject entry = value.toObject();
    FirmwareVersion version;
    version.version = stringField(entry, QStringLiteral("version"));
    const QString url = stringField(entry, QStringLiteral("url"));
    const QUrl relative(url, QUrl::TolerantMode);
    const std::optional<qint64> size = sizeOf(entry.value(QStringLiteral("size")));
    // Lowered before the check, so upper-case digits are accepted and stored in lower case.
    version.sha256 = stringField(entry, QStringLiteral("sha256")).toLower();
    // Only version, url, size and digest are required. The other fields default to empty and never
    // cause a rejection.
    if (!versionPattern.match(version.version).hasMatch() || url.isEmpty() || !relative.isValid() || !size
        || !digestPattern.match(version.sha256).hasMatch()) {
        return std::nullopt;
    }
    // A relative url is taken against the manifest's address: "fw/1.2.bin" under
    // ".../VG-100/manifest.json" becomes ".../VG-100/fw/1.2.bin".
    version.url = source.resolved(relative);
    version.size = *size;
    version.date = stringField(entry, QStringLiteral("date"));
    version.minBoot = stringField(entry, QStringLiteral("minBoot"));
    version.hw = stringsOf(entry.value(QStringLiteral("hw")));
    version.notes = notesOf(entry.value(QStringLiteral("notes")));
    return version;
}

} // namespace

QJsonObject FirmwareVersion::toJson() const
{
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
                       {QStringLiteral("size"), double(size)},
                       {QStringLiteral("sha256"), sha256}};
    // Empty optional fields are left out; parsing reads a missing field back as empty.
    if (!date.isEmpty())
        object.insert(QStringLiteral("date"), date);
    if (!minBoot.isEmpty())
        object.insert(QStringLiteral("minBoot"), minBoot);
    if (!hw.isEmpty())
        object.insert(QStringLiteral("hw"), QJsonArray::fromStringList(hw));
    if (!notes.isEmpty()) {
        QJsonObject texts;
        for (auto it = notes.begin(); it != notes.end(); ++it)
            texts.insert(it.key(), *it);
        object.insert(QStringLiteral("notes"), texts);
    }
    return object;
}

QJsonObject FirmwareManifest::toJson() const
{
    QJsonArray entries;
    for (const FirmwareVersion &version : versions)
        entries.append(version.toJson());
    return {{QStringLiteral("device"), device},
            {QStringLiteral("versions"), entries},
            {QStringLiteral("source"), source.toString(QUrl::FullyEncoded)}};
}

int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    // Runs to the longer list, and a missing part is an empty view equal to zero. "1.2" and
    // "1.2.0" compare equal, while "1.10" is above "1.9" because 10 is above 9.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const QStringView x = i < left.size() ? leadingNumber(left.at(i)) : QStringView();
        const QStringView y = i < right.size() ? leadingNumber(right.at(i)) : QStringView();
        if (const int order = compareNumbers(x, y))
            return order;
    }
    return 0;
}

QUrl manifestUrl(const QUrl &base, const QString &model)
{
    if (base.isEmpty())
        throw FwServerError(QStringLiteral("not_configured"));
    // Taken fully encoded so that escapes already in the base path stay as they are.
    QString path = base.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    // Percent-encoding the model keeps a '/' or '?' in it from adding path segments or a query.
    path += QString::fromLatin1(QUrl::toPercentEncoding(model)) + QStringLiteral("/manifest.json");
    QUrl url = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

FirmwareManifest parseManifest(const QJsonValue &json, const QString &model, const QUrl &source)
{
    const QJsonObject object = json.toObject();
    const QJsonValue device = object.value(QStringLiteral("device"));
    const QJsonValue versions = object.value(QStringLiteral("versions"));
    if (!device.isString() || !versions.isArray())
        throw FwServerError(QStringLiteral("bad_manifest"));
    if (device.toString() != model)
        throw FwServerError(QStringLiteral("wrong_device"), device.toString());

    // The model passed in is kept as the device; the check above has already made it equal to the
    // document's.
    FirmwareManifest manifest{model, {}, source};
    for (const QJsonValue &entry : versions.toArray()) {
        // Entries that break a rule are skipped without an error; only an empty result fails.
        if (std::optional<FirmwareVersion> version = parseVersion(entry, source))
            manifest.versions.append(std::move(*version));
    }
    if (manifest.versions.isEmpty())
        throw FwServerError(QStringLiteral("bad_manifest"));
    // Highest first. Because the sort is stable, versions that compare equal, like "1.2" and
    // "1.2.0", keep their manifest order.
    std::stable_sort(manifest.versions.begin(), manifest.versions.end(),
                     [](const FirmwareVersion &a, const FirmwareVersion &b) { return compareVersions(a.version, b.version) > 0; });
    return manifest;
}

FirmwareManifest parseManifestBody(const QByteArray &body, const QString &model, const QUrl &source)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FwServerError(QStringLiteral("bad_manifest"));
    return parseManifest(document.object(), model, source);
}

FirmwareCompat checkCompat(const FirmwareVersion &version, const std::optional<QString> &bootVersion,
                           const std::optional<QString> &hwVersion)
{
    // A check passes when the version sets no requirement or the gauge does not report its value.
    // For a minBoot of "2.1" and a bootloader of "2.0.5", the comparison gives -1, so bootOk is
    // false.
    return {version.minBoot.isEmpty() || !bootVersion || compareVersions(*bootVersion, version.minBoot) >= 0,
            version.hw.isEmpty() || !hwVersion || version.hw.contains(*hwVersion)};
}

std::optional<FirmwareVersion> newerVersion(const std::optional<FirmwareManifest> &manifest,
                                            const std::optional<QString> &installed)
{
    // Only the first (highest) entry is compared: with "1.3" installed and "1.3.0" on top, they
    // compare equal and nothing is offered.
    if (!manifest || !installed || manifest->versions.isEmpty()
        || compareVersions(manifest->versions.first().version, *installed) <= 0) {
        return std::nullopt;
    }
    return manifest->versions.first();
}

std::optional<QString> notesText(const FirmwareVersion &version, const QString &language)
{
    // If the language is "uk" or "en" itself, the repeated lookup finds the same note.
    for (const QString &code : {language, QStringLiteral("uk"), QStringLiteral("en")}) {
        if (version.notes.contains(code))
            return version.notes.value(code);
    }
    if (version.notes.isEmpty())
        return std::nullopt;
    // QMap keeps its keys sorted, so the fallback is the note whose language code sorts first.
    return version.notes.first();
}

QString firmwareModel(const std::optional<QString> &reported)
{
    static const QRegularExpression pattern(QStringLiteral("^VG-[0-9]+$"));
    return reported && pattern.match(*reported).hasMatch() ? *reported : QStringLiteral("VG-100");
}
