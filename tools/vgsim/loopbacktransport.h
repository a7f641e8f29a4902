// SPDX-License-Identifier: MIT
#pragma once

#include "transport.h"

#include <QObject>
#include <memory>

class VirtualGauge;

// A link to a virtual gauge inside the process. What the program writes reaches
// the gauge at once; what the gauge sends arrives from the event loop, as it
// would from a real port. The gauge outlives the link: a new link to the same
// gauge finds it as the last one left it.
class LoopbackTransport : public Transport
{
public:
    LoopbackTransport(std::shared_ptr<VirtualGauge> gauge, QString label);
    ~LoopbackTransport() override;

    TransportKind kind() const override { return TransportKind::Usb; }
    QString label() const override { return m_label; }
    QCoro::Task<> open() override;
    QCoro::Task<> close() override;
    QCoro::Task<> write(QByteArray bytes) override;

private:
    void deliver(const QByteArray &bytes);
    void finish(const CloseReason &reason);

    std::shared_ptr<VirtualGauge> m_gauge;
    QString m_label;
    bool m_open = false;
    QObject m_context; // pending deliveries end with the transport
};
