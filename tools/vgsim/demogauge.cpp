// SPDX-License-Identifier: MIT
#include "demogauge.h"

#include "localization.h"
#include "loopbacktransport.h"
#include "virtualgauge.h"

namespace {

// Wraps one shared virtual gauge as a connection-menu entry. Each open, reconnect or transport()
// call builds a new DemoTransport around the same gauge pointer, so the gauge and its state
// outlive every link. The label is looked up through translate on each call rather than stored, so
// it follows the interface language of the moment.
QString demoLabel()
{
    return translate(QStringLiteral("conn.demoGauge"));
}

// The demo gauge's link, named in the interface language of the moment.
class DemoTransport : public LoopbackTransport
{
public:
    explicit DemoTransport(std::shared_ptr<VirtualGauge> gauge)
        : LoopbackTransport(std::move(gauge), QString())
    {
    }

    QString label() const override { return demoLabel(); }
};

QCoro::Task<TransportPtr> openLoopback(std::shared_ptr<VirtualGauge> gauge)
{
    co_return std::make_shared<DemoTransport>(std::move(gauge));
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
    candidate.label = demoLabel();
    candidate.likely = true;
    candidate.open = [gauge = m_gauge] { return openLoopback(gauge); };
    // Found again at once, as after a firmware restart.
    candidate.reconnect = [gauge = m_gauge](std::optional<QString>) { return openLoopback(gauge); };
    return candidate;
}

TransportPtr DemoGauge::transport() const
{
    return std::make_shared<DemoTransport>(m_gauge);
}

void DemoGauge::removeStorage()
{
    m_gauge->removeOwnStorage();
}
