// SPDX-License-Identifier: MIT
#include "deviceinfo.h"

#include <algorithm>

namespace {

// Gives an invalid QVariant for an absent value, which QML reads as undefined. Each optional
// getter below goes through it.
template<typename T>
QVariant optionalValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Bytes; absent when missing or negative.
std::optional<qint64> sizeField(const V2Fields &fields, const QString &key)
{
    const auto number = v2Number(fields, key);
    // Zero is kept as a real size. For example, fs_free 0 stays 0 while -1 becomes absent.
    return number && *number >= 0 ? number : std::nullopt;
}

} // namespace

DeviceInfo DeviceInfo::fromFields(const V2Fields &fields)
{
    DeviceInfo info;
    info.device = fields.value(QStringLiteral("device"));
    info.sn = fields.value(QStringLiteral("sn"));
    info.fw = fields.value(QStringLiteral("fw"));
    info.hw = v2Text(fields, QStringLiteral("hw"));
    info.boot = v2Text(fields, QStringLiteral("boot"));
    info.cli = fields.value(QStringLiteral("cli"));
    info.proto = fields.value(QStringLiteral("proto"));
    // Splits on commas and skips empty pieces. The set merges repeats, so "a,,b,a" gives {a, b}.
    for (const QString &cap : fields.value(QStringLiteral("caps")).split(u',', Qt::SkipEmptyParts))
        info.caps.insert(cap);
    // A chunk of no bytes would never end a transfer.
    const qint64 maxchunk = v2Number(fields, QStringLiteral("maxchunk"), kDefaultMaxChunk);
    // A missing maxchunk defaults to 256. So do 0, negative values and anything above
    // kV2MaxBinLength; for example, 0 → 256.
    info.maxchunk = maxchunk > 0 && maxchunk <= kV2MaxBinLength ? int(maxchunk) : kDefaultMaxChunk;
    info.fsTotal = sizeField(fields, QStringLiteral("fs_total"));
    info.fsFree = sizeField(fields, QStringLiteral("fs_free"));
    info.msc = v2Flag(fields, QStringLiteral("msc"));
    // The battery fields stay absent when the gauge did not report them.
    info.bat = v2Int(fields, QStringLiteral("bat"));
    info.batMv = v2Int(fields, QStringLiteral("bat_mv"));
    info.lang = v2Text(fields, QStringLiteral("lang"));
    return info;
}

QVariant DeviceInfo::hwValue() const
{
    return optionalValue(hw);
}

QVariant DeviceInfo::bootValue() const
{
    return optionalValue(boot);
}

QStringList DeviceInfo::capsList() const
{
    // QSet has no order, so sorting keeps the list QML shows the same on every read.
    QStringList list(caps.begin(), caps.end());
    std::sort(list.begin(), list.end());
    return list;
}

QVariant DeviceInfo::fsTotalValue() const
{
    return optionalValue(fsTotal);
}

QVariant DeviceInfo::fsFreeValue() const
{
    return optionalValue(fsFree);
}

QVariant DeviceInfo::batValue() const
{
    return optionalValue(bat);
}

QVariant DeviceInfo::batMvValue() const
{
    return optionalValue(batMv);
}

QVariant DeviceInfo::langValue() const
{
    return optionalValue(lang);
}
