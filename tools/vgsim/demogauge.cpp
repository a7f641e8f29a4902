#include "demogauge.h"

#include "localization.h"
#include "loopbacktransport.h"
#include "virtualgauge.h"

namespace {

QCoro::Task<TransportPtr> openLoopback(std::shared_ptr<VirtualGauge> gauge, QString label)
{
    co_return std::make_shared<LoopbackTransport>(std::move(gauge), std::move(label));
}

} // namespace

DemoGauge::DemoGauge(Clock &clock, SimOptions options)
    : m_gauge(std::make_shared<VirtualGauge>(clock, std::move(options)))
{
}

DemoGauge::~DemoGauge() = default;

DeviceCandidate DemoGauge::candidate() const
{
    DeviceCandidate candidate;
    candidate.id = QStringLiteral("demo");
    candidate.label = translate(QStringLiteral("conn.demoGauge"));
    candidate.likely = true;
    candidate.open = [gauge = m_gauge, label = candidate.label] { return openLoopback(gauge, label); };
    // Found again at once, as after a firmware restart.
    candidate.reconnect = [gauge = m_gauge, label = candidate.label](std::optional<QString>) {
        return openLoopback(gauge, label);
    };
    return candidate;
}

TransportPtr DemoGauge::transport() const
{
    return std::make_shared<LoopbackTransport>(m_gauge, translate(QStringLiteral("conn.demoGauge")));
}
