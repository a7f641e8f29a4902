// SPDX-License-Identifier: MIT
#pragma once

#include "v2line.h"

#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// What a protocol v2 gauge reports about itself in its `info` answer. Optional
// fields read as undefined in QML when the gauge did not send them.
struct DeviceInfo
{
    Q_GADGET
    Q_PROPERTY(QString device MEMBER device)
    Q_PROPERTY(QString sn MEMBER sn)
    Q_PROPERTY(QString fw MEMBER fw)
    Q_PROPERTY(QVariant hw READ hwValue)
    Q_PROPERTY(QVariant boot READ bootValue)
    Q_PROPERTY(QString cli MEMBER cli)
    Q_PROPERTY(QString proto MEMBER proto)
    Q_PROPERTY(QStringList caps READ capsList)
    Q_PROPERTY(int maxchunk MEMBER maxchunk)
    Q_PROPERTY(QVariant fsTotal READ fsTotalValue)
    Q_PROPERTY(QVariant fsFree READ fsFreeValue)
    Q_PROPERTY(bool msc MEMBER msc)
    Q_PROPERTY(QVariant bat READ batValue)
    Q_PROPERTY(QVariant batMv READ batMvValue)
    Q_PROPERTY(QVariant lang READ langValue)

public:
    static constexpr int kDefaultMaxChunk = 256;

    QString device; // VG- and digits
    QString sn;     // five digits
    QString fw;
    std::optional<QString> hw;
    std::optional<QString> boot;
    QString cli;
    QString proto;
    QSet<QString> caps;
    int maxchunk = kDefaultMaxChunk; // bytes per binary chunk, reads and firmware data
    std::optional<qint64> fsTotal;   // bytes
    std::optional<qint64> fsFree;    // bytes
    bool msc = false;                // the gauge's USB drive is on
    std::optional<int> bat;          // percent
    std::optional<int> batMv;
    std::optional<QString> lang;

    static DeviceInfo fromFields(const V2Fields &fields);

    bool has(const QString &cap) const { return caps.contains(cap); }

    QVariant hwValue() const;
    QVariant bootValue() const;
    QStringList capsList() const;
    QVariant fsTotalValue() const;
    QVariant fsFreeValue() const;
    QVariant batValue() const;
    QVariant batMvValue() const;
    QVariant langValue() const;

    friend bool operator==(const DeviceInfo &, const DeviceInfo &) = default;
};

Q_DECLARE_METATYPE(DeviceInfo)
