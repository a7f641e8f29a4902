// SPDX-License-Identifier: MIT
#pragma once

#include "asyncqueue.h"
#include "portrecord.h"
#include "transport.h"

#include <QVariant>
#include <memory>
#include <optional>

class EventChannel;
class HostCommands;

// A USB serial link through the host's serial_* commands. Received bytes come
// back on an event channel that the transport owns while the port is open.
class HostSerialTransport : public Transport
{
public:
    HostSerialTransport(HostCommands &commands, PortRecord record);
    ~HostSerialTransport() override;

    TransportKind kind() const override { return TransportKind::Usb; }
    QString label() const override { return m_record.path; }
    const PortRecord &record() const { return m_record; }
    bool isOpen() const { return m_id.has_value(); }

    QCoro::Task<> open() override;
    QCoro::Task<> close() override;
    QCoro::Task<> write(QByteArray bytes) override;

private:
    void handleMessage(quint64 openCount, const QVariant &message);
    // Reports the close once per open period, whichever way it came.
    void finish(const CloseReason &reason);

    HostCommands &m_commands;
    PortRecord m_record;
    std::optional<quint32> m_id; // the host's port id while open
    std::unique_ptr<EventChannel> m_channel;
    quint64 m_openCount = 0; // tells the current channel's messages from an earlier one's
    CloseReason m_closeReason; // how this open period ended: the host's text after a loss
    AsyncQueue m_writes;
};
