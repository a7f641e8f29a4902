// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QtGlobal>
#include <optional>

// The gauge's measurement parameters as live events carry them.
struct LiveParams
{
    Q_GADGET
    Q_PROPERTY(int v MEMBER v)
    Q_PROPERTY(int p MEMBER p)
    Q_PROPERTY(int e MEMBER e)

public:
    int v = 0; // velocity, m/s
    int p = 0; // probe type
    int e = 0; // mode
    friend bool operator==(const LiveParams &, const LiveParams &) = default;
};

Q_DECLARE_METATYPE(LiveParams)

// One live event from either protocol.
struct LiveEvent
{
    enum class Kind { Value, NoContact, Cfg };

    Kind kind = Kind::Value;
    int raw = 0;                       // thickness, hundredths of a millimetre (Value)
    std::optional<LiveParams> params;  // protocol v2 Value and Cfg
    std::optional<qint64> seq;         // protocol v2 Value, when the gauge numbers them
    friend bool operator==(const LiveEvent &, const LiveEvent &) = default;
};
