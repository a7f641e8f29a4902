// SPDX-License-Identifier: MIT
#include "gaugeconnection.h"

#include "loopbacktransport.h"
#include "protocoldetection.h"

// Without a given link, each connection goes through a LoopbackTransport to the gauge, named
// "demo"; the constructor connects at once.
GaugeConnection::GaugeConnection(SimOptions options, Link link)
    : connection(
          clock, [this](TransportPtr transport, Silence silence) { return detectProtocol(std::move(transport), clock, silence); },
          [this](std::optional<QString>) { return findAgain(); })
    , gauge(std::make_shared<VirtualGauge>(clock, std::move(options)))
    , link(link ? std::move(link) : [](std::shared_ptr<VirtualGauge> gauge) -> TransportPtr {
        return std::make_shared<LoopbackTransport>(std::move(gauge), QStringLiteral("demo"));
    })
{
    connect();
}

GaugeConnection::~GaugeConnection()
{
    clock.run(connection.disconnect());
}

void GaugeConnection::connect()
{
    clock.run(connection.connect(link(gauge)));
}

QCoro::Task<TransportPtr> GaugeConnection::findAgain()
{
    // A new link is made only while reachable is set, otherwise the answer is an empty
    // TransportPtr.
    co_return reachable ? link(gauge) : TransportPtr();
}

void GaugeConnection::settle(qint64 ms)
{
    // Time passes by running a sleep of ms on the shared clock.
    clock.run(clock.sleep(ms));
}
