// SPDX-License-Identifier: MIT
#pragma once

#include "devicecandidate.h"
#include "simoptions.h"

#include <memory>

class Clock;
class VirtualGauge;

// The built-in demo gauge: one virtual gauge with sample data for the whole run,
// offered as a connection menu entry.
class DemoGauge
{
public:
    explicit DemoGauge(Clock &clock, SimOptions options = {});
    ~DemoGauge();

    // "Demo gauge" in the interface language; opening it links to the same gauge.
    DeviceCandidate candidate() const;
    TransportPtr transport() const;
    // Removes the sample storage's folder now, for a process leaving without destructors.
    void removeStorage();

private:
    std::shared_ptr<VirtualGauge> m_gauge;
};
