// SPDX-License-Identifier: MIT
#pragma once

#include "simwire.h"

#include <QDateTime>
#include <QHash>
#include <functional>

// What request handlers may ask of the gauge around them.
class SimContext
{
public:
    virtual ~SimContext() = default;

    virtual QString serialId() const = 0;
    // The gauge's own clock (local date and time as set over the link).
    virtual QDateTime gaugeTime() const = 0;
    // The USB drive is on: storage changes are refused with "denied msc".
    virtual bool mscOn() const = 0;
    // A memory screen is open on the gauge: storage requests answer "busy ui".
    virtual bool memoryScreenOpen() const = 0;
    // Sends "! name fields" on the link (only while protocol v2 is on).
    virtual void sendEvent(const QString &name, const SimFields &fields) = 0;
};

// The protocol v2 requests the gauge knows, by command word.
class SimRequests
{
public:
    using Handler = std::function<void(const SimRequest &, SimAnswer &)>;

    void add(const QString &command, Handler handler) { m_handlers.insert(command, std::move(handler)); }
    const Handler *find(const QString &command) const
    {
        const auto it = m_handlers.constFind(command);
        return it == m_handlers.constEnd() ? nullptr : &*it;
    }

private:
    QHash<QString, Handler> m_handlers;
};
