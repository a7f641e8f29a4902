// SPDX-License-Identifier: MIT
#pragma once

#include "connectionmanager.h"
#include "simoptions.h"
#include "virtualclock.h"
#include "virtualgauge.h"

#include <functional>
#include <memory>

// A connection manager in virtual time, connected to an in-process virtual gauge
// from construction until destruction. Searching for the gauge again (after a
// restart) finds a new link to it while it is reachable.
struct GaugeConnection
{
    // The link to the gauge; by default the demo gauge's loopback.
    using Link = std::function<TransportPtr(std::shared_ptr<VirtualGauge>)>;

    explicit GaugeConnection(SimOptions options = {}, Link link = {});
    ~GaugeConnection();

    // Connects (again) over a new link.
    void connect();
    // Lets the manager take in what the gauge sent meanwhile.
    void settle(qint64 ms = 100);
    QCoro::Task<TransportPtr> findAgain();

    VirtualClock clock;
    ConnectionManager connection;
    std::shared_ptr<VirtualGauge> gauge;
    Link link;
    bool reachable = true;
};
