#include "gaugeconnection.h"

#include "loopbacktransport.h"
#include "protocoldetection.h"

GaugeConnection::GaugeConnection(SimOptions options, Link link)
    : connection(
          clock, [this](TransportPtr transport) { return detectProtocol(std::move(transport), clock); },
          [](std::optional<QString>) -> QCoro::Task<TransportPtr> { co_return TransportPtr(); })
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

void GaugeConnection::settle(qint64 ms)
{
    clock.run(clock.sleep(ms));
}
